/*
 * Turns objects about their y axis once per tick, either by a drag or at a steady rate. A press
 * notes the pointer and resumes ticking, and each tick applies the movement since the previous
 * one. A release only clears a flag; the next tick sees it and pauses.
 */
#include "interaction/drag_rotation.hpp"

#include "platform/components/camera.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook::interaction {

void rotateController::bind(platform::ClassBuilder<rotateController>& b) {
  b.requireComponent<platform::MeshView>();
  b.state("_sensitivity", &rotateController::_sensitivity)
      .state("_mouseReference", &rotateController::_mouseReference)
      .state("_mouseOffset", &rotateController::_mouseOffset)
      .state("_rotation", &rotateController::_rotation)
      .state("_isRotating", &rotateController::_isRotating);
}

void rotateController::onPress() {
  _isRotating = true;
  resumeTicks();
  _mouseReference = engine().input().pointer;
}

void rotateController::onRelease() { _isRotating = false; }

void rotateController::onTick() {
  if (!_isRotating) {
    pauseTicks();  // until the next press
    return;
  }
  const platform::InputState& in = engine().input();
  _mouseOffset = in.pointer - _mouseReference;
  // Right and up movement add into one turn about the up axis.
  _rotation.y = -(_mouseOffset.x + _mouseOffset.y) * _sensitivity;
  object().rotateSelf(_rotation);
  // Moving the reference along keeps the next offset to one frame's movement; otherwise the whole
  // drag would be added again every tick.
  _mouseReference = in.pointer;
}

void Rotation::bind(platform::ClassBuilder<Rotation>& b) { b.field("speed", &Rotation::speed); }

void Rotation::onTick() { object().rotateSelf(platform::Vec3(0.0f, speed, 0.0f)); }

}  // namespace arbook::interaction
