/*
 * Steers an object from the mouse by turning button state into three mode flags and applying each
 * active mode once per tick. Presses and releases are handled first, so the motion below sees this
 * frame's flags. All modes measure the pointer from the same origin and can run together.
 */
#include "interaction/move_camera.hpp"

#include "platform/components/camera.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook::interaction {

using platform::MouseButton;
using platform::Vec3;

void MoveCamera::bind(platform::ClassBuilder<MoveCamera>& b) {
  b.field("turnSpeed", &MoveCamera::turnSpeed)
      .field("panSpeed", &MoveCamera::panSpeed)
      .field("zoomSpeed", &MoveCamera::zoomSpeed);
  b.state("mouseOrigin", &MoveCamera::mouseOrigin)
      .state("isPanning", &MoveCamera::isPanning)
      .state("isRotating", &MoveCamera::isRotating)
      .state("isZooming", &MoveCamera::isZooming);
}

Vec3 MoveCamera::displacement() const {
  const platform::ViewCamera* camera = platform::ViewCamera::main(engine());
  // Reached only while a mode is active, so a scene without a main camera throws on the first
  // drag, not on idle ticks.
  if (!camera) throw platform::NullReference(std::string("main camera"));
  return camera->screenToViewport(engine().input().pointer - mouseOrigin);
}

void MoveCamera::onTick() {
  const platform::InputState& in = engine().input();
  // Each button that went down this frame moves the one shared origin.
  struct Mode {
    MouseButton button;
    bool MoveCamera::*flag;
  };
  static constexpr Mode kModes[] = {{MouseButton::Left, &MoveCamera::isRotating},
                                    {MouseButton::Right, &MoveCamera::isPanning},
                                    {MouseButton::Middle, &MoveCamera::isZooming}};
  for (const Mode& m : kModes)
    if (in.buttonDown(m.button)) {
      // Pressing a second button restarts the displacement of a mode already running, because the
      // origin is shared.
      mouseOrigin = in.pointer;
      this->*m.flag = true;
    }
  for (const Mode& m : kModes)
    if (!in.buttonHeld(m.button)) this->*m.flag = false;

  platform::SceneObject& o = object();
  if (isRotating) {
    const Vec3 v = displacement();
    // Pitch uses the object's own right axis and yaw the world's up axis, so the two add no roll.
    // With turnSpeed 4, v.x = 0.25 yaws 1 degree per frame.
    o.rotateAround(o.position(), o.right(), -v.y * turnSpeed);
    o.rotateAround(o.position(), Vec3(0.0f, 1.0f, 0.0f), v.x * turnSpeed);
  }
  if (isPanning) {
    const Vec3 v = displacement();
    o.translateSelf(Vec3(v.x * panSpeed, v.y * panSpeed, 0.0f));
  }
  if (isZooming) {
    const Vec3 v = displacement();
    o.translateSelf(Vec3(0.0f, 0.0f, v.y * zoomSpeed));
  }
}

}  // namespace arbook::interaction
