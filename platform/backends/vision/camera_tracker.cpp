/*
 * Finds book pages in camera pictures and moves the scene's page anchors to match, one step per
 * call of update. Detection runs either inside update or on a worker thread that holds one picture
 * at a time. The hand-over is two flags under mutex_: busy_ says a picture was given, ready_ that
 * its results wait to be taken. A change of scene first waits for the worker, then builds anchors,
 * names and finder anew, all numbered by the same page index.
 */
#include "platform/backends/vision/camera_tracker.hpp"

#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <opencv2/calib3d.hpp>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/backends/vision/sources.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace platform::vision {

// The position only has its y flipped: (1, 2, 5) becomes (1, -2, 5).
void toEnginePose(const cv::Matx33d& r, const cv::Vec3d& t, Vec3& position, Quat& orientation) {
  // Camera axes: flip y (down to up). Page axes: engine x = page x, engine y
  // = out of the face (OpenCV -z), engine z = up the page (OpenCV -y).
  const cv::Matx33d flip(1, 0, 0, 0, -1, 0, 0, 0, 1);
  const cv::Matx33d page(1, 0, 0, 0, 0, -1, 0, -1, 0);
  // Each of the two axis changes mirrors, and together they cancel out, so the product is still a
  // pure rotation, which quat_cast needs.
  const cv::Matx33d e = flip * r * page;
  glm::mat3 m;
  // glm indexes by column first, OpenCV by row first.
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) m[c][row] = float(e(row, c));
  orientation = glm::normalize(glm::quat_cast(m));
  position = Vec3(float(t[0]), float(-t[1]), float(t[2]));
}

CameraTracker::CameraTracker(std::unique_ptr<CameraSource> source, TrackerSettings settings, Detection detection)
    : source_(std::move(source)), settings_(settings), detection_(detection) {
  quietOpenCv();
  // max(1, ...) also keeps a negative maxPages from turning into a huge size.
  for (auto* v : {&seen_, &doneSeen_}) v->reserve(std::size_t(std::max(1, settings_.maxPages)));
  for (auto* v : {&lost_, &doneLost_}) v->reserve(std::size_t(std::max(1, settings_.maxPages)));
  // Started in the body, when the members the thread uses are built.
  if (detection_ != Detection::InFrame) worker_ = std::thread([this] { work(); });
}

CameraTracker::~CameraTracker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so the worker cannot check its condition, miss the change and then sleep
    // through the notify. A picture being worked on is finished first.
    stop_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void CameraTracker::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // With ready_ still set the worker sleeps on, so results not yet taken are never overwritten.
    wake_.wait(lock, [this] { return stop_ || (busy_ && !ready_); });
    if (stop_) return;
    // Detection runs unlocked so that the frame thread can look at the flags meanwhile. While
    // busy_ is set and ready_ is not, finder_ and job_ belong to the worker.
    lock.unlock();
    finder_->process(job_);
    lock.lock();
    takeResults(doneSeen_, doneLost_);
    ready_ = true;
    done_.notify_one();
  }
}

// Waits until the worker is idle and drops what it found. Needed before finder_ is replaced, since
// the worker uses it without the lock.
void CameraTracker::settle() {
  if (detection_ == Detection::InFrame) return;
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !busy_ || ready_; });
  busy_ = ready_ = false;
  awaiting_ = false;
}

void CameraTracker::takeResults(std::vector<Seen>& seen, std::vector<int>& lost) const {
  // `seen` is replaced but `lost` is added to, so a loss not yet applied is not forgotten.
  seen.clear();
  for (int p : finder_->lost()) lost.push_back(p);
  for (const PageTrack& t : finder_->tracks()) {
    Seen& s = seen.emplace_back(Seen{t.page, t.foundNow, t.fresh, t.quality, t.inliers, t.corners, t.rotation,
                                     t.translation});
    // The points go into an array of fixed size; those beyond it are left out.
    s.pointCount = int(std::min(t.points.size(), s.points.size()));
    std::copy_n(t.points.begin(), s.pointCount, s.points.begin());
  }
}

namespace {

// Figures kept to what they mean: pixels to 1/100, the rest to 1e-6.
double to(double v, double per) { return std::round(v * per) / per; }

// One tracked page in a trace record: its corners in picture pixels and its
// pose in OpenCV's camera axes and in the engine's.
nlohmann::json poseJson(const std::array<cv::Point2f, 4>& corners, const cv::Matx33d& rotation,
                        const cv::Vec3d& translation) {
  nlohmann::json out;
  auto& c = out["corners"] = nlohmann::json::array();
  for (const auto& p : corners) c.push_back({to(double(p.x), 100.0), to(double(p.y), 100.0)});
  // The rotation as a vector: its direction is the axis, its length the angle in radians.
  cv::Vec3d rvec;
  cv::Rodrigues(rotation, rvec);
  const auto three = [](double x, double y, double z) {
    return nlohmann::json::array({to(x, 1e6), to(y, 1e6), to(z, 1e6)});
  };
  out["camera"] = {{"position", three(translation[0], translation[1], translation[2])},
                   {"rotation", three(rvec[0], rvec[1], rvec[2])}};
  Vec3 position;
  Quat orientation;
  toEnginePose(rotation, translation, position, orientation);
  out["engine"] = {{"position", three(position.x, position.y, position.z)},
                   {"rotation", {to(orientation.x, 1e6), to(orientation.y, 1e6), to(orientation.z, 1e6),
                                 to(orientation.w, 1e6)}}};
  return out;
}

}  // namespace

void CameraTracker::apply(Engine& engine) {
  // The records first, so that each page's lies before the found or lost
  // records and handlers it leads to. Only built while someone listens.
  if (engine.observed()) {
    for (const Seen& t : seen_) {
      nlohmann::json r = poseJson(t.corners, t.rotation, t.translation);
      r["picture"] = seenPicture_;
      r["page"] = names_[std::size_t(t.page)];
      r["state"] = t.foundNow ? "found" : t.fresh ? "tracked" : "held";
      r["inliers"] = t.inliers;
      r["quality"] = to(double(t.quality), 1000.0);
      engine.record("camera-page", r);
    }
    for (int p : lost_)
      engine.record("camera-page", {{"picture", seenPicture_}, {"page", names_[std::size_t(p)]}, {"state", "lost"}});
  }
  // Losses come before finds, so a page both lost and found again since the last call ends up
  // tracked. The object is asked for first, because `anchor` is a plain pointer that is no good
  // once the object is gone.
  for (int p : lost_)
    if (anchors_[std::size_t(p)].object.get()) anchors_[std::size_t(p)].anchor->setTracked(false);
  lost_.clear();
  for (const Seen& t : seen_) {
    const Anchor& a = anchors_[std::size_t(t.page)];
    // A held page has no new pose, so its anchor stays where it was.
    if (!t.fresh || !a.object.get()) continue;
    Vec3 position;
    Quat rotation;
    toEnginePose(t.rotation, t.translation, position, rotation);
    a.anchor->writeRawPose(position, rotation);
  }
  // A second loop, so that every fresh pose is written before the first page is set to tracked.
  for (Seen& t : seen_) {
    const Anchor& a = anchors_[std::size_t(t.page)];
    if (t.foundNow && a.object.get()) a.anchor->setTracked(true);
    // Applied once: a later frame without new results only keeps the outlines.
    t.foundNow = t.fresh = false;
  }
}

bool CameraTracker::anchorsGone() const {
  // False for a scene without pages, so update does not attach to it again each frame.
  for (const Anchor& a : anchors_)
    if (!a.object.get()) return true;
  return false;
}

std::vector<PageImage> scenePages(Engine& engine) {
  std::vector<PageImage> images;
  // Filled in reverse, here and for the children, so that objects are visited in scene order. The
  // first anchor for a page decides its width; later ones with the same name are ignored.
  std::vector<SceneObject*> stack(engine.roots().rbegin(), engine.roots().rend());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (auto* a = o->getComponent<PageAnchor>(); a && std::none_of(images.begin(), images.end(), [&](const auto& i) {
          return i.name == a->page;
        }))
      images.push_back({a->page, {}, a->size > 0 ? double(a->size) : 1.0});
    stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
  }
  // A scene without pages thus needs no content folder.
  if (images.empty()) return images;
  const Content* content = engine.content();
  if (!content)
    throw std::runtime_error("scene '" + engine.sceneName() + "': no content folder to read its pages from");
  const std::string book = bookOfScene(*content, engine.sceneName());
  for (auto& image : images) image.file = pageImageFile(*content, book, image.name);
  return images;
}

void CameraTracker::attach(Engine& engine) {
  settle();
  // Set, with scene_, before the steps that may throw, so a scene that fails is reported once and
  // not tried again each frame.
  attached_ = true;
  scene_ = engine.sceneName();
  anchors_.clear();
  names_.clear();
  finder_.reset();
  // Must go together with names_: a page number from the old scene would point past the end of the
  // new lists in status.
  seen_.clear();
  lost_.clear();
  doneLost_.clear();
  const std::vector<PageImage> images = scenePages(engine);
  // A camera that draws the pages itself draws the open scene's.
  if (!images.empty()) source_->followPages(images);
  for (const auto& image : images) {
    PageAnchor* a = findPageAnchor(engine, image.name);
    // Added in the order of `images`, so a page number from the finder indexes anchors_ and names_
    // alike.
    anchors_.push_back({ObjectRef(&a->object()), a});
    names_.push_back(image.name);
  }
  if (anchors_.empty()) return;
  const std::string book = bookOfScene(*engine.content(), scene_);
  auto& db = books_[book];
  // The loaded pages are used again only if names, widths and order all match, as the order gives
  // the page numbers.
  bool same = db && db->pages().size() == images.size();
  for (std::size_t i = 0; same && i < images.size(); ++i)
    same = db->pages()[i].name == images[i].name && db->pages()[i].width == images[i].width;
  if (!same) db = PageDatabase::load(images, featureCacheFiles(*engine.content(), book));
  TrackerSettings settings = settings_;
  settings.stills = source_->stills();
  finder_ = std::make_unique<PageFinder>(db, source_->intrinsics(), settings);
}

void CameraTracker::update(Engine& engine) {
  if (!attached_ || engine.sceneName() != scene_ || anchorsGone()) {
    try {
      attach(engine);
    } catch (const std::exception& e) {
      engine.log().error(e.what());
      anchors_.clear();
      names_.clear();
      finder_.reset();
    }
  }
  // The worker's results, of the picture it was given in an earlier frame.
  bool idle = true;
  if (detection_ != Detection::InFrame && finder_) {
    std::unique_lock lock(mutex_);
    // NextFrame waits for the picture given earlier, so its results do not depend on the worker's
    // speed. Otherwise unfinished results are left for a later frame.
    if (detection_ == Detection::NextFrame) done_.wait(lock, [this] { return !busy_ || ready_; });
    if (busy_ && ready_) {
      busy_ = ready_ = false;
      seen_ = doneSeen_;
      lost_.insert(lost_.end(), doneLost_.begin(), doneLost_.end());
      doneLost_.clear();
      seenPicture_ = jobPicture_;
      apply(engine);
      awaiting_ = false;
    }
    // While the worker is still busy, the new picture is shown but not searched.
    idle = !busy_;
  }
  // Below the taking of results, so those of the last picture still arrive after the source has
  // ended.
  if (ended_) return;
  // Reads only when no picture was read ahead, as on the first call.
  if (!havePending_ && !source_->read(pending_)) {
    ended_ = true;
    return;
  }
  // Swapped and not copied: the old picture's memory goes to pending_ for the next read.
  std::swap(frame_, pending_);
  havePending_ = false;
  if (finder_ && detection_ == Detection::InFrame) {
    finder_->process(frame_.image);
    takeResults(seen_, lost_);
    seenPicture_ = frame_.index;
    apply(engine);
  } else if (finder_ && idle) {
    // The worker gets its own copy: frame_ moves on while it works.
    {
      std::lock_guard lock(mutex_);
      frame_.image.copyTo(job_);
      jobPicture_ = frame_.index;
      busy_ = true;
      ready_ = false;
    }
    awaiting_ = true;
    wake_.notify_one();
  }
  // The next picture is read now, so that the end of a video is known
  // before the next frame starts.
  havePending_ = source_->read(pending_);
  if (!havePending_) ended_ = true;
}

std::vector<PageStatus> CameraTracker::status() const {
  std::vector<PageStatus> out;
  status(out);
  return out;
}

void CameraTracker::status(std::vector<PageStatus>& out) const {
  // Tracked or not, each page of the scene gets an entry, in page order; the loop below fills in
  // those in seen_.
  out.resize(names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i) {
    PageStatus& s = out[i];
    s.page = names_[i];  // the same name again: its room is reused
    s.tracked = false;
    s.quality = 0.0f;
    s.corners = {};
    s.pointCount = 0;
  }
  // seen_ belongs to the frame thread between results, so this needs no lock.
  for (const Seen& t : seen_) {
    PageStatus& s = out[std::size_t(t.page)];
    s.tracked = true;
    s.quality = t.quality;
    s.corners = t.corners;
    s.pointCount = t.pointCount;
    std::copy_n(t.points.begin(), t.pointCount, s.points.begin());
  }
}

}  // namespace platform::vision
