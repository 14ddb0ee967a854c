/*
 * Fills the process-wide class registry with the engine's built-in components, so that a lookup by
 * class name finds them.
 */
#include "platform/components/engine_classes.hpp"

#include "platform/components/animation.hpp"
#include "platform/components/camera.hpp"
#include "platform/components/collider.hpp"
#include "platform/components/ui.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/services/audio.hpp"

namespace platform {

// The engine's own component classes, by the names scene data uses.
void registerEngineClasses() {
  ClassDB& db = ClassDB::instance();
  // A class name that is already registered keeps its existing entry, so calling this function
  // again changes nothing.
  db.add<PageAnchor>();
  db.add<Button>();
  db.add<TextLabel>();
  db.add<FillImage>();
  db.add<ScreenShade>();
  db.add<Slider>();
  db.add<AnimationPlayer>();
  db.add<AudioEmitter>();
  db.add<ViewCamera>();
  db.add<MeshView>();
  db.add<HitBox>();
  db.add<HitSphere>();
}

}  // namespace platform
