/*
 * Adds the ten interaction components to the shared ClassDB in a single call. The classes describe
 * their own fields, state, handlers and routines in their bind functions, so this list only names
 * them; a new component needs its own add line here.
 */
#include "interaction/register.hpp"

#include "interaction/drag_rotation.hpp"
#include "interaction/move_camera.hpp"
#include "interaction/page_pose_filter.hpp"
#include "interaction/pinch_scaling.hpp"
#include "interaction/pose_reset.hpp"
#include "interaction/transform_extend.hpp"
#include "platform/core/classdb.hpp"

namespace arbook {

void registerInteractionClasses() {
  platform::ClassDB& db = platform::ClassDB::instance();
  db.add<interaction::CSharpscaling>();
  db.add<interaction::onClickForScaling>();
  db.add<interaction::rotateController>();
  db.add<interaction::Rotation>();
  db.add<interaction::ResetCSharp>();
  db.add<interaction::ResetScaleAndPosition>();
  db.add<interaction::TransformExtend>();
  db.add<interaction::SpacebarToTriggerDemo>();
  db.add<interaction::SmoothedPageAnchor>();
  db.add<interaction::MoveCamera>();
}

}  // namespace arbook
