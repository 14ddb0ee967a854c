#pragma once
// The page tracker: one page anchor per printed page, raw poses written into
// the anchors, and found and lost events raised per page.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/events.hpp"

namespace platform {

class Engine;

// Whether a page's content is drawn while the page is not tracked.
enum class HideMode { Always, UntilFound, Never };

// In scene data: "always", "untilFound" or "never".
template <>
struct FieldTraits<HideMode> {
  static constexpr FieldKind kind = FieldKind::Text;
  static void assign(HideMode& out, const nlohmann::json& v, FieldResolver&);
};

// The engine's component on a page anchor. App code may derive from it to
// add per-page behaviour that runs in the anchor's frame tick.
class PageAnchor : public Component {
  ARBOOK_CLASS(PageAnchor)

 public:
  std::string page;          // name the tracker knows the page by
  float size = 1.0f;         // registered page size; the anchor's local scale follows it
  HideMode hide = HideMode::Always;
  EventList onFound;
  EventList onLost;

  bool tracked() const { return tracked_; }
  bool everFound() const { return everFound_; }
  HideMode hideMode() const { return hide; }
  // Whether the content under the anchor is drawn now.
  bool contentDrawn() const;

  // Called by trackers.
  void writeRawPose(const Vec3& position, const Quat& rotation);
  void setTracked(bool tracked);

  // Registers the anchor's fields for a class derived from it, so that scene
  // data fills them the same way on either class.
  template <class T>
  static void bindAnchorFields(ClassBuilder<T>& b) {
    b.field("page", &PageAnchor::page)
        .field("size", &PageAnchor::size)
        .field("hide", &PageAnchor::hide)
        .field("onFound", &PageAnchor::onFound)
        .field("onLost", &PageAnchor::onLost);
  }

 private:
  bool tracked_ = false;
  bool everFound_ = false;
};

class PageTracker {
 public:
  virtual ~PageTracker() = default;
  // Runs in the tracker phase of every frame.
  virtual void update(Engine& engine) = 0;
};

// A tracker driven by a script: events queued now take effect in the
// tracker phase of the next frame, in the order they were queued.
class ScriptedTracker : public PageTracker {
 public:
  void found(PageAnchor& anchor);
  void lost(PageAnchor& anchor);
  void pose(PageAnchor& anchor, const Vec3& position, const Quat& rotation);
  void update(Engine& engine) override;

 private:
  struct Event {
    enum Kind { Found, Lost, Pose } kind = Found;
    ObjectRef anchor;
    PageAnchor* component = nullptr;
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
  };
  Event& add(Event::Kind kind, PageAnchor& anchor);
  std::vector<Event> queue_;
  std::vector<Event> processing_;
};

// The anchor of page `page` in the running scene, or null.
PageAnchor* findPageAnchor(Engine& engine, std::string_view page);

}  // namespace platform
