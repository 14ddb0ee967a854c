#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/camera.hpp"
#include "platform/collider.hpp"
#include "platform/tracker.hpp"
#include "platform/ui.hpp"

namespace platform {

// The engine's own component classes, by the names scene data uses.
void registerEngineClasses() {
  ClassDB& db = ClassDB::instance();
  db.add<PageAnchor>();
  db.add<Button>();
  db.add<TextLabel>();
  db.add<FillImage>();
  db.add<Slider>();
  db.add<AnimationPlayer>();
  db.add<AudioEmitter>();
  db.add<ViewCamera>();
  db.add<MeshView>();
  db.add<HitBox>();
  db.add<HitSphere>();
}

}  // namespace platform
