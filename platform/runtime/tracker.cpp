/*
 * Lets scripted events stand in for tracking: found, lost and pose calls only queue an event, and
 * update() applies them to their anchors in the order they were made.
 */
#include "platform/runtime/tracker.hpp"

#include <nlohmann/json.hpp>

#include "platform/core/content.hpp"

namespace platform {

void PageAnchor::bind(ClassBuilder<PageAnchor>& b) { bindAnchorFields(b); }

void FieldTraits<HideMode>::assign(HideMode& out, const nlohmann::json& v, FieldResolver&) {
  // A value that is not a string becomes an empty one, matches no mode and ends in the error, with
  // `out` untouched.
  const std::string s = v.is_string() ? v.get<std::string>() : std::string();
  if (s == "always") out = HideMode::Always;
  else if (s == "untilFound") out = HideMode::UntilFound;
  else if (s == "never") out = HideMode::Never;
  else throw DataError("expected \"always\", \"untilFound\" or \"never\", found " + jsonExcerpt(v));
}

bool PageAnchor::contentDrawn() const {
  switch (hideMode()) {
    case HideMode::Never: return true;
    case HideMode::UntilFound: return everFound_;
    case HideMode::Always: return tracked_;
  }
  return true;
}

// Position and rotation come from the event, but the scale is the anchor's own size, the same on
// all three axes, and replaces any scale set before.
void PageAnchor::writeRawPose(const Vec3& position, const Quat& rotation) {
  SceneObject& o = object();
  o.setPosition(position);
  o.setRotation(rotation);
  o.setLocalScale(Vec3(size));
}

void ScriptedTracker::found(PageAnchor& a) { queue_.push_back({Event::Found, &a.object(), &a}); }
void ScriptedTracker::lost(PageAnchor& a) { queue_.push_back({Event::Lost, &a.object(), &a}); }
void ScriptedTracker::pose(PageAnchor& a, const Vec3& p, const Quat& r) {
  queue_.push_back({Event::Pose, &a.object(), &a, p, r});
}

void ScriptedTracker::update(Engine&) {
  // Two buffers swapped every frame, so a steady stream of poses allocates nothing.
  processing_.swap(queue_);
  for (const Event& e : processing_) {
    if (!e.anchor.get()) continue;  // the anchor's scene has ended
    switch (e.kind) {
      case Event::Found: e.component->setTracked(true); break;
      case Event::Lost: e.component->setTracked(false); break;
      case Event::Pose: e.component->writeRawPose(e.position, e.rotation); break;
    }
  }
  processing_.clear();
}


}  // namespace platform
