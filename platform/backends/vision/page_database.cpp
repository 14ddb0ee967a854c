#include "platform/backends/vision/page_database.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cmath>
#include <fstream>
#include <map>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/picture_file.hpp"
#include "platform/core/content.hpp"
#include "platform/core/file_read.hpp"

namespace platform::vision {

namespace fs = std::filesystem;

namespace {
constexpr int kIndexChecks = 96;  // page features a query is compared with
}

// Pixel i's centre is at i: a picture's edges lie half a pixel outside its
// first and last pixels' centres.
cv::Point2d PageFeatures::toPage(cv::Point2f p) const {
  const double s = width / imageSize.width;
  return {(p.x + 0.5 - 0.5 * imageSize.width) * s, (p.y + 0.5 - 0.5 * imageSize.height) * s};
}

std::vector<cv::Point2f> PageFeatures::corners() const {
  const float w = float(imageSize.width) - 0.5f, h = float(imageSize.height) - 0.5f;
  return {{-0.5f, -0.5f}, {w, -0.5f}, {w, h}, {-0.5f, h}};
}

// These numbers are repeated by hand in the text of settingsHash. Change them together, or cache
// files made with the old settings still count as current.
cv::Ptr<cv::ORB> makeOrb(int features) {
  return cv::ORB::create(features, 1.2f, 8, 19, 0, 2, cv::ORB::HARRIS_SCORE, 19, 12);
}

// Patch size and the two-point comparison match makeOrb, which keeps the descriptors comparable by
// Hamming distance. Six levels of 1.2 span a factor of about 2.5, eight about 3.6.
cv::Ptr<cv::ORB> makePictureOrb(int features) {
  return cv::ORB::create(features, 1.2f, 6, 19, 0, 2, cv::ORB::HARRIS_SCORE, 19, 12);
}

cv::Size workingSize(cv::Size picture) {
  const int side = std::max(picture.width, picture.height);
  if (side <= kWorkingSide) return picture;
  const double k = double(kWorkingSide) / side;
  return {std::max(1, int(std::lround(picture.width * k))), std::max(1, int(std::lround(picture.height * k)))};
}

PageFeatures computePageFeatures(std::string name, const cv::Mat& image, double width) {
  PageFeatures p;
  p.name = std::move(name);
  p.width = width;
  cv::Mat gray;
  if (image.channels() == 3) cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
  else if (image.channels() == 4) cv::cvtColor(image, gray, cv::COLOR_BGRA2GRAY);
  else gray = image;
  if (gray.empty()) return p;
  const cv::Size working = workingSize(gray.size());
  if (working != gray.size()) cv::resize(gray, gray, working, 0, 0, cv::INTER_AREA);
  p.imageSize = gray.size();
  p.gray = gray.clone();
  p.height = width * gray.rows / gray.cols;
  // A sliver of a picture holds no feature ORB could describe (and it would
  // not track): it keeps none, so it loads as a page with too few features.
  if (std::min(gray.cols, gray.rows) < kMinWorkingSide) return p;
  const auto orb = makeOrb(kPageFeatures);
  orb->detectAndCompute(gray, cv::noArray(), p.keypoints, p.descriptors);
  // A camera's picture of a page is seldom as sharp as the page itself
  // (motion, focus, a small page drawn from few pixels, JPEG): the corners
  // of the page softened a little are kept beside its sharp ones, so that a
  // soft picture still meets features it can match. A page with too few
  // sharp features gets none, and stays a page with too few.
  if (int(p.keypoints.size()) >= kMinPageFeatures) {
    cv::Mat soft, softDescriptors;
    std::vector<cv::KeyPoint> softKeypoints;
    cv::GaussianBlur(gray, soft, cv::Size(0, 0), kSoftPageSigma);
    orb->detectAndCompute(soft, cv::noArray(), softKeypoints, softDescriptors);
    p.keypoints.insert(p.keypoints.end(), softKeypoints.begin(), softKeypoints.end());
    p.descriptors.push_back(softDescriptors);
  }
  cv::KeyPoint::convert(p.keypoints, p.points);
  return p;
}

// ---------------------------------------------------------------- cache file

namespace {

// Eight bytes without a terminating zero, so sizeof is the exact length for both writing and
// comparing.
constexpr char kMagic[8] = {'A', 'R', 'B', 'K', 'P', 'A', 'G', 'E'};

std::uint64_t settingsHash() {
  return fnv1a(fmt::format("orb {} 1.2 8 19 harris 19 12 side {} soft {}", kPageFeatures, kWorkingSide, kSoftPageSigma));
}

// Appends values as raw bytes in the machine's own byte order, so `T` must be trivially copyable.
// The order and types of the calls are the file format, and Reader has to repeat them exactly.
class Writer {
 public:
  template <class T>
  void put(const T& v) {
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void putString(const std::string& s) {
    put(std::uint32_t(s.size()));
    bytes += s;
  }
  std::string bytes;
};

// A cursor over bytes it does not own: they must outlive it and the pointers that take() returns.
// Each read checks the remaining length first and throws when it is too short.
class Reader {
 public:
  explicit Reader(std::string_view b) : bytes_(b) {}
  template <class T>
  T get() {
    T v{};
    need(sizeof v);
    // Copied rather than cast, because a value after a string of odd length is not aligned.
    std::memcpy(&v, bytes_.data() + at_, sizeof v);
    at_ += sizeof v;
    return v;
  }
  std::string getString() {
    const auto n = get<std::uint32_t>();
    need(n);
    std::string s(bytes_.substr(at_, n));
    at_ += n;
    return s;
  }
  const char* take(std::size_t n) {
    need(n);
    const char* p = bytes_.data() + at_;
    at_ += n;
    return p;
  }
  bool done() const { return at_ == bytes_.size(); }

 private:
  void need(std::size_t n) const {
    // at_ never passes the end, so this subtraction cannot wrap, whereas at_ + n could for a huge
    // n.
    if (bytes_.size() - at_ < n) throw std::runtime_error("truncated");
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
};

bool finite(float v) { return std::isfinite(v); }

}  // namespace

std::vector<PageFeatures> parseFeatureCache(std::string_view bytes) {
  if (bytes.size() < sizeof kMagic + 8) return {};
  const std::string_view body(bytes.data(), bytes.size() - 8);
  std::uint64_t sum = 0;
  std::memcpy(&sum, bytes.data() + body.size(), 8);
  if (sum != fnv1a(body) || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return {};
  std::vector<PageFeatures> pages;
  try {
    Reader r(body.substr(sizeof kMagic));
    if (r.get<std::uint32_t>() != kCacheVersion || r.get<std::uint64_t>() != settingsHash()) return {};
    const auto count = r.get<std::uint32_t>();
    if (count > std::uint32_t(kMaxCachePages)) return {};
    for (std::uint32_t i = 0; i < count; ++i) {
      PageFeatures p;
      p.name = r.getString();
      p.fileHash = r.get<std::uint64_t>();
      p.imageSize.width = r.get<std::int32_t>();
      p.imageSize.height = r.get<std::int32_t>();
      const auto n = r.get<std::uint32_t>();
      // A working picture is never larger than kWorkingSide, nor holds many
      // more features than are kept.
      if (p.imageSize.width <= 0 || p.imageSize.height <= 0 || p.imageSize.width > kWorkingSide ||
          p.imageSize.height > kWorkingSide || n > std::uint32_t(4 * kPageFeatures))
        return {};
      p.keypoints.resize(n);
      for (auto& k : p.keypoints) {
        k.pt.x = r.get<float>();
        k.pt.y = r.get<float>();
        k.size = r.get<float>();
        k.angle = r.get<float>();
        k.response = r.get<float>();
        k.octave = r.get<std::int32_t>();
        if (!finite(k.pt.x) || !finite(k.pt.y) || !finite(k.size) || !finite(k.angle) || !finite(k.response) ||
            k.pt.x < 0 || k.pt.y < 0 || k.pt.x > float(p.imageSize.width + 1) || k.pt.y > float(p.imageSize.height + 1) ||
            k.octave < 0 || k.octave > 31)
          return {};
      }
      p.descriptors.create(int(n), 32, CV_8U);
      if (n) std::memcpy(p.descriptors.data, r.take(std::size_t(n) * 32), std::size_t(n) * 32);
      cv::KeyPoint::convert(p.keypoints, p.points);
      pages.push_back(std::move(p));
    }
    if (!r.done()) return {};
  } catch (const std::runtime_error&) {
    return {};
  }
  return pages;
}

namespace {

// Pages from a cache file; none when it is missing, not an ordinary file,
// larger than any cache is, damaged, of another version or made with other
// settings.
std::vector<PageFeatures> readCache(const fs::path& file) {
  std::string bytes;
  try {
    bytes = readWholeFile(file, kMaxFeatureCacheBytes);
  } catch (const std::runtime_error&) {
    return {};
  }
  return parseFeatureCache(bytes);
}

// Returns false when the file cannot be put in place, which lets load try the next location.
bool writeCache(const fs::path& file, const std::vector<PageFeatures>& pages) {
  Writer w;
  w.bytes.append(kMagic, sizeof kMagic);
  w.put(kCacheVersion);
  w.put(settingsHash());
  w.put(std::uint32_t(pages.size()));
  for (const auto& p : pages) {
    w.putString(p.name);
    w.put(p.fileHash);
    w.put(std::int32_t(p.imageSize.width));
    w.put(std::int32_t(p.imageSize.height));
    w.put(std::uint32_t(p.keypoints.size()));
    // Written field by field, so neither padding nor unused members of cv::KeyPoint reach the
    // file.
    for (const auto& k : p.keypoints) {
      w.put(k.pt.x);
      w.put(k.pt.y);
      w.put(k.size);
      w.put(k.angle);
      w.put(k.response);
      w.put(std::int32_t(k.octave));
    }
    // total() counts elements, which equals bytes for one-channel CV_8U: 700 rows give 22400. The
    // rows must be contiguous in memory.
    w.bytes.append(reinterpret_cast<const char*>(p.descriptors.data), p.descriptors.total());
  }
  // The sum is computed before put appends it, so it does not cover itself.
  w.put(fnv1a(w.bytes));
  std::error_code ec;
  // An error here is not looked at, since opening the temporary file then fails and reports it.
  fs::create_directories(file.parent_path(), ec);
  // Written beside and renamed into place, so a reader never sees half a file.
  const fs::path tmp = file.string() + fmt::format(".{}.tmp", ::getpid());
  {
    // The process id in the name keeps two processes from writing the same temporary file. The
    // enclosing block closes the stream before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(w.bytes.data(), std::streamsize(w.bytes.size()));
    if (!out) {
      out.close();
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, file, ec);
  if (!ec) return true;
  fs::remove(tmp, ec);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- database

std::shared_ptr<PageDatabase> PageDatabase::load(const std::vector<PageImage>& pages,
                                                 const std::vector<fs::path>& caches,
                                                 std::vector<std::string>* warnings) {
  std::vector<std::vector<PageFeatures>> cached;
  for (const auto& c : caches) cached.push_back(readCache(c));
  auto db = std::make_shared<PageDatabase>();
  int rebuilt = 0;
  for (const PageImage& page : pages) try {
    const std::string where = fmt::format("{}: page '{}'", page.file.string(), page.name);
    // "FILE: what" from the picture reader, as "FILE: page 'NAME': what".
    const auto problem = [&](const std::runtime_error& e) {
      return std::runtime_error(fmt::format("{}: {}", where, problemWithout(e, page.file)));
    };
    std::string bytes;
    try {
      bytes = readWholeFile(page.file, kMaxPictureFileBytes);
    } catch (const std::runtime_error& e) {
      if (notAFileProblem(page.file) == "not found") throw std::runtime_error(where + ": the page image is missing (no .png, .jpg or .jpeg of that name)");
      throw problem(e);
    }
    const std::uint64_t hash = fnv1a(bytes);
    const PageFeatures* hit = nullptr;
    for (const auto& set : cached) {
      for (const auto& p : set)
        if (p.name == page.name && p.fileHash == hash) {
          hit = &p;
          break;
        }
      if (hit) break;
    }
    cv::Mat image;
    try {
      image = decodePicture(page.file, bytes, cv::IMREAD_GRAYSCALE);
    } catch (const std::runtime_error& e) {
      throw problem(e);
    }
    // A cached page is used only when it was made from a picture of this size.
    if (hit && hit->imageSize != workingSize(image.size())) hit = nullptr;
    PageFeatures f;
    if (hit) {
      f = *hit;
      f.width = page.width;
      f.height = page.width * f.imageSize.height / f.imageSize.width;
      cv::resize(image, f.gray, f.imageSize, 0, 0, cv::INTER_AREA);
    } else {
      f = computePageFeatures(page.name, image, page.width);
      f.fileHash = hash;
      ++rebuilt;
    }
    f.file = page.file;
    if (int(f.keypoints.size()) < kMinPageFeatures) {
      const std::string problem = fmt::format("{}: the page image has {} features, at least {} are needed", where,
                                              f.keypoints.size(), kMinPageFeatures);
      if (!warnings) throw std::runtime_error(problem);
      warnings->push_back(problem);
    }
    db->pages_.push_back(std::move(f));
  } catch (const std::runtime_error& e) {
    if (!warnings) throw;
    warnings->push_back(e.what());
  }
  if (rebuilt == 0) db->origin_ = "cache";
  else if (rebuilt == int(db->pages_.size())) db->origin_ = "built";
  else db->origin_ = fmt::format("cache, {} rebuilt", rebuilt);
  // Rewrite the cache when a page was computed or the cache holds other pages.
  bool current = false;
  for (const auto& set : cached) current = current || (rebuilt == 0 && set.size() == db->pages_.size());
  if (!current)
    for (const auto& c : caches)
      if (writeCache(c, db->pages_)) break;
  db->buildIndex();
  return db;
}

// Takes the pages as they are, without the minimum feature count; each needs descriptors and
// points of equal length.
std::shared_ptr<PageDatabase> PageDatabase::fromFeatures(std::vector<PageFeatures> pages) {
  auto db = std::make_shared<PageDatabase>();
  db->pages_ = std::move(pages);
  db->origin_ = "built";
  db->buildIndex();
  return db;
}

// The first page wins when two share a name.
int PageDatabase::find(std::string_view name) const {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].name == name) return int(i);
  return -1;
}

void PageDatabase::buildIndex() {
  std::vector<cv::Mat> rows;
  pageOf_.clear();
  rowOf_.clear();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    // A page without features adds no rows but keeps its number, as pageOf_ stores positions in
    // pages_. If page 0 has 700 rows, row 710 means page 1, key point 10.
    if (pages_[i].descriptors.empty()) continue;
    rows.push_back(pages_[i].descriptors);
    pageOf_.insert(pageOf_.end(), std::size_t(pages_[i].descriptors.rows), int(i));
    for (int r = 0; r < pages_[i].descriptors.rows; ++r) rowOf_.push_back(r);
  }
  // The index then stays empty, which match and closestOther test before they query it.
  if (rows.empty()) return;
  cv::vconcat(rows, all_);
  // A tree of clusters of the binary descriptors (a vocabulary tree): a
  // query descends it and compares itself with a bounded number of page
  // features, not with every page. The centres come from a fixed seed.
  index_.build(all_);
}

void PageDatabase::match(const cv::Mat& descriptors, std::vector<int>& votes, std::vector<Match>& matches) const {
  votes.assign(pages_.size(), 0);
  matches.assign(std::size_t(descriptors.rows), Match{});
  if (index_.empty() || descriptors.empty()) return;
  for (int r = 0; r < descriptors.rows; ++r) {
    const DescriptorTree::Nearest n = index_.nearest(descriptors.ptr(r), 3, kIndexChecks, scratch_);
    const int i1 = n.rows[0];
    if (i1 < 0 || n.distances[0] > 64) continue;
    // The second nearest is the next one that is not the nearest's twin:
    // a page's sharp and softened features at the same spot are one corner.
    const std::size_t p1 = std::size_t(pageOf_[std::size_t(i1)]);
    const auto twin = [&](int i) {
      return std::size_t(pageOf_[std::size_t(i)]) == p1 &&
             cv::norm(pages_[p1].points[std::size_t(rowOf_[std::size_t(i)])] -
                      pages_[p1].points[std::size_t(rowOf_[std::size_t(i1)])]) < 4.0;
    };
    std::size_t second = 1;
    if (n.rows[1] >= 0 && twin(n.rows[1])) second = 2;
    const int i2 = n.rows[second];
    // Clear: the second nearest is on the same page or much farther.
    const bool clear = i2 < 0 || std::size_t(pageOf_[std::size_t(i2)]) == p1 ||
                       float(n.distances[0]) < 0.8f * float(n.distances[second]);
    if (!clear) continue;
    ++votes[std::size_t(pageOf_[std::size_t(i1)])];
    matches[std::size_t(r)] = {pageOf_[std::size_t(i1)], rowOf_[std::size_t(i1)]};
  }
}

// `page` must be a valid index. Each of its features is paired with at most one feature of another
// page, and the page whose pairs best fit a single homography wins.
std::pair<int, int> PageDatabase::closestOther(int page) const {
  const PageFeatures& p = pages_[std::size_t(page)];
  if (index_.empty() || p.descriptors.empty() || pages_.size() < 2) return {-1, 0};
  std::map<int, std::pair<std::vector<cv::Point2f>, std::vector<cv::Point2f>>> pairs;
  for (int r = 0; r < p.descriptors.rows; ++r) {
    // The page's own features are in the index too, so the nearest rows are often its own; asking
    // for four leaves room for one from elsewhere.
    const DescriptorTree::Nearest n =
        index_.nearest(p.descriptors.ptr(r), DescriptorTree::Nearest::kMost, kIndexChecks, scratch_);
    for (int c = 0; c < DescriptorTree::Nearest::kMost; ++c) {
      const int i = n.rows[std::size_t(c)];
      // Rows come nearest first, so once one is missing or too far the rest are as well.
      if (i < 0 || n.distances[std::size_t(c)] > 50) break;
      if (pageOf_[std::size_t(i)] == page) continue;
      auto& [from, to] = pairs[pageOf_[std::size_t(i)]];
      from.push_back(p.points[std::size_t(r)]);
      to.push_back(pages_[std::size_t(pageOf_[std::size_t(i)])].points[std::size_t(rowOf_[std::size_t(i)])]);
      break;
    }
  }
  std::pair<int, int> best{-1, 0};
  for (const auto& [other, match] : pairs) {
    // Too few pairs to fit. Such a page is only a placeholder with 0 inliers, which any page with
    // a real fit replaces.
    if (match.first.size() < 8) {
      if (best.first < 0) best = {other, 0};
      continue;
    }
    std::vector<unsigned char> mask;
    // A pair counts as an inlier when it lands within 4 working pixels of its partner on the other
    // page.
    const cv::Mat h = cv::findHomography(match.first, match.second, cv::RANSAC, 4.0, mask, 500, 0.995);
    const int inliers = h.empty() ? 0 : cv::countNonZero(mask);
    if (best.first < 0 || inliers > best.second) best = {other, inliers};
  }
  // No feature came near another page, so any other one is named with a count of 0; the size check
  // above ensures that it exists.
  if (best.first < 0) best = {page == 0 ? 1 : 0, 0};
  return best;
}

// ---------------------------------------------------------------- content

fs::path pageImageFile(const Content& content, std::string_view book, std::string_view page) {
  const auto plain = [](std::string_view s) {
    return !s.empty() && s != "." && s != ".." && s.find_first_of("/\\:") == std::string_view::npos &&
           s.find('\0') == std::string_view::npos;
  };
  const fs::path pages = content.folder() / "pages";
  if (!plain(book) || !plain(page))
    throw std::runtime_error(fmt::format("{}: page '{}' of book '{}': the name would leave the pages folder",
                                         pages.string(), page, book));
  // One picture of one kind: two (owl.png and owl.jpg) leave it unclear which
  // is the page, so neither is taken.
  const fs::path folder = pages / std::string(book);
  fs::path file;
  std::error_code ec;
  for (const char* kind : kPagePictureKinds) {
    fs::path candidate = folder / (std::string(page) + kind);
    if (!fs::exists(fs::symlink_status(candidate, ec))) continue;
    if (!file.empty())
      throw PagePictureKindsError(fmt::format("{}: page '{}' has two pictures, {} and {}: keep one",
                                              folder.string(), page, file.filename().string(),
                                              candidate.filename().string()),
                                  file.filename().string(), candidate.filename().string());
    file = std::move(candidate);
  }
  if (file.empty()) return folder / (std::string(page) + kPagePictureKinds[0]);
  if (fs::exists(file, ec)) {
    // A link may not lead out of the content folder.
    const fs::path real = fs::canonical(file, ec), root = fs::canonical(content.folder(), ec);
    const auto rel = real.lexically_relative(root);
    if (ec || rel.empty() || *rel.begin() == "..")
      throw std::runtime_error(fmt::format("{}: page '{}': the image lies outside the content folder",
                                           file.string(), page));
  }
  return file;
}

std::vector<fs::path> featureCacheFiles(const Content& content, std::string_view book) {
  const std::string name = fmt::format(".features-v{}.bin", kCacheVersion);
  std::vector<fs::path> files;
  // Beside the pages only while it lies inside the content folder: a link
  // that leads out is neither read nor written through.
  if (insideFolder(content.folder(), fmt::format("pages/{}/{}", book, name)))
    files.push_back(content.folder() / "pages" / std::string(book) / name);
  const fs::path pagesDir = content.folder() / "pages" / std::string(book);
  // Read-only content: the same cache under the user's cache folder.
  {
    fs::path dir;
    if (const char* e = std::getenv("ARBOOK_CACHE_DIR"); e && *e) dir = e;
    else if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) dir = fs::path(x) / "arbook";
    else if (const char* h = std::getenv("HOME"); h && *h) dir = fs::path(h) / ".cache" / "arbook";
    else dir = fs::temp_directory_path() / "arbook-cache";
    std::error_code ec;
    const fs::path abs = fs::weakly_canonical(pagesDir, ec);
    files.push_back(dir / fmt::format("{:016x}-{}{}", fnv1a(abs.string()), book, name));
  }
  return files;
}

std::string bookOfScene(const Content& content, std::string_view scene) {
  // Only the last extension is dropped: "a.b.json" gives "a.b".
  return content.sceneFile(scene).stem().string();
}

}  // namespace platform::vision
