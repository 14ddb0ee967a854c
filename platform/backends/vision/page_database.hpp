#pragma once
// The page database: the features of every page of a book, computed once and
// kept in a versioned cache file, and an index over all of them that names
// the likely pages of a picture without matching it against every page.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/vision/descriptor_tree.hpp"

namespace platform {
class Content;
}

namespace platform::vision {

// A page to know: its name, its image file and its printed width in scene units.
struct PageImage {
  std::string name;
  std::filesystem::path file;
  double width = 1.0;
};

struct PageFeatures {
  std::string name;
  std::filesystem::path file;
  double width = 1.0;   // printed width, scene units
  double height = 1.0;  // printed height, from the image's aspect
  cv::Size imageSize;   // the working picture the points are in (longer side at most kWorkingSide)
  std::vector<cv::KeyPoint> keypoints;
  cv::Mat descriptors;  // ORB, one row per key point
  std::vector<cv::Point2f> points;  // key point positions, working-picture pixels
  std::uint64_t fileHash = 0;
  cv::Mat gray;  // the working picture itself, for refining a found page's outline

  // Working-picture pixels to page coordinates: scene units from the page's
  // centre, x to the right, y down the page.
  cv::Point2d toPage(cv::Point2f p) const;
  std::vector<cv::Point2f> corners() const;  // working-picture pixels, clockwise from top left
};

inline constexpr int kWorkingSide = 400;      // longer side of a page's working picture
inline constexpr int kMinPageFeatures = 80;   // fewer than this and a page cannot load
inline constexpr int kPageFeatures = 1000;    // features kept per page from its sharp picture, as many from its softened one
inline constexpr double kSoftPageSigma = 1.0;  // Gaussian blur of the softened picture, working-picture pixels
inline constexpr std::uint32_t kCacheVersion = 1;
inline constexpr int kMinWorkingSide = 32;    // a working picture narrower than this keeps no features
inline constexpr int kMaxCachePages = 4096;   // pages of one book a cache file may hold
inline constexpr std::uintmax_t kMaxFeatureCacheBytes = 256u << 20;  // 256 MiB: a cache file past this is not read

// The working picture's size for a page picture of `picture`: the longer
// side brought down to kWorkingSide, never a side below one pixel.
cv::Size workingSize(cv::Size picture);

// ORB set up the same way for pages and pictures (`features` at most).
cv::Ptr<cv::ORB> makeOrb(int features);
// ORB for the camera's pictures: fewer levels, since the pages' features
// already cover the smaller sizes.
cv::Ptr<cv::ORB> makePictureOrb(int features);
// Features of one page picture; `image` is any 8-bit picture.
PageFeatures computePageFeatures(std::string name, const cv::Mat& image, double width);

// The pages a feature cache file's bytes hold; none when they are damaged
// (checksum, a value out of range, cut short), of another version or made
// with other settings. Working pictures are left empty.
std::vector<PageFeatures> parseFeatureCache(std::string_view bytes);

class PageDatabase {
 public:
  // Features of `pages`: read from the first cache file in `caches` that is
  // whole and current for a page, computed otherwise; when anything was
  // computed the cache is written to the first of `caches` that can be
  // written. Throws std::runtime_error naming the page and file of a page
  // image that is missing, unreadable or has too few features.
  // With `warnings`, such a page gives a warning there instead: a missing or
  // unreadable page is left out, a page with few features kept.
  static std::shared_ptr<PageDatabase> load(const std::vector<PageImage>& pages,
                                            const std::vector<std::filesystem::path>& caches = {},
                                            std::vector<std::string>* warnings = nullptr);
  // From pages already computed (generated pages, tests).
  static std::shared_ptr<PageDatabase> fromFeatures(std::vector<PageFeatures> pages);

  const std::vector<PageFeatures>& pages() const { return pages_; }
  int find(std::string_view name) const;  // index or -1
  // How the load went: "cache", "built" or "cache, 3 rebuilt".
  const std::string& origin() const { return origin_; }

  // The nearest page feature to one feature of a picture, when it is a
  // clear match (page -1 otherwise).
  struct Match {
    int page = -1;
    int row = 0;  // key point of that page
  };
  // Candidate step: for each row of `descriptors` (ORB of a picture) its
  // nearest page feature across the whole book, through the index; `votes`
  // gets one entry per page counting its clear matches.
  void match(const cv::Mat& descriptors, std::vector<int>& votes, std::vector<Match>& matches) const;
  // The other page most like page `page`, and how many of `page`'s features
  // fit one homography onto it ({-1, 0} when there is no other page).
  std::pair<int, int> closestOther(int page) const;

 private:
  void buildIndex();
  std::vector<PageFeatures> pages_;
  std::string origin_;
  cv::Mat all_;               // every page's descriptors, stacked
  std::vector<int> pageOf_;   // page of each row of all_
  std::vector<int> rowOf_;    // its key point on that page
  DescriptorTree index_;
  mutable std::vector<std::pair<int, int>> scratch_;  // reused between calls
};

// The kinds a page picture may be, by file extension, in the order looked for.
inline constexpr const char* kPagePictureKinds[] = {".png", ".jpg", ".jpeg"};

// A page with pictures of two kinds (owl.png and owl.jpg).
struct PagePictureKindsError : std::runtime_error {
  PagePictureKindsError(const std::string& message, std::string first, std::string second)
      : std::runtime_error(message), files{std::move(first), std::move(second)} {}
  std::string files[2];  // the two pictures' file names ("owl.png", "owl.jpg")
};

// The picture of page `page` of book `book` of a content folder:
// pages/<book>/<page>.png, .jpg or .jpeg, whichever is there (the .png name
// when none is). Throws std::runtime_error when a page name would leave that
// folder, and PagePictureKindsError when the page has pictures of two kinds.
std::filesystem::path pageImageFile(const Content& content, std::string_view book, std::string_view page);
// Where the book's feature cache may live: beside the pages first, then the
// user's cache folder (for read-only content).
std::vector<std::filesystem::path> featureCacheFiles(const Content& content, std::string_view book);
// The book a scene belongs to: its scene file's name without extension.
std::string bookOfScene(const Content& content, std::string_view scene);

}  // namespace platform::vision
