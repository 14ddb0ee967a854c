#pragma once
// Turning models: by dragging on them (rotateController) and by themselves
// (Rotation). Both turn about the object's own up axis, by amounts per
// frame rather than per second.
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace arbook::interaction {

// While the pointer pressed on the model stays down, each frame turns the
// model by -(pointer movement right + movement up) degrees since the last
// frame, wherever the pointer is by then. The model needs a hit shape for
// the press; the engine gives it a MeshView if it has none.
class rotateController : public platform::Component {
  ARBOOK_CLASS(rotateController)

 private:
  void onPress() override;
  void onRelease() override;
  void onTick() override;

  float _sensitivity = 1.0f;             // degrees per pixel
  platform::Vec3 _mouseReference{0.0f};  // pointer at the press or the last tick
  platform::Vec3 _mouseOffset{0.0f};     // pointer movement since then
  platform::Vec3 _rotation{0.0f};        // this frame's turn, degrees (y only)
  bool _isRotating = false;              // a drag on this model is in progress
};

// Spins its object about its own up axis by `speed` degrees every frame.
class Rotation : public platform::Component {
  ARBOOK_CLASS(Rotation)

 public:
  float speed = 5.0f;  // degrees per frame; negative spins the other way

 private:
  void onTick() override;
};

}  // namespace arbook::interaction
