#pragma once
// Mouse control of a camera for looking at a scene on a desktop: hold the
// left button to turn, the right to slide sideways and up or down, the
// middle to move forwards or backwards. Each frame's move is proportional to
// the pointer's offset from where it was at the button's press, so a pointer
// held off that point keeps the object going.
#include "platform/classdb.hpp"
#include "platform/component.hpp"
#include "platform/math.hpp"

namespace arbook::interaction {

class MoveCamera : public platform::Component {
  ARBOOK_CLASS(MoveCamera)

 public:
  // Per frame, per viewport unit of pointer displacement.
  float turnSpeed = 4.0f;  // degrees
  float panSpeed = 4.0f;   // world units
  float zoomSpeed = 4.0f;  // world units

 private:
  void onTick() override;
  platform::Vec3 displacement() const;

  platform::Vec3 mouseOrigin{0.0f};  // pointer at the latest button press, pixels; shared by the three modes
  bool isPanning = false;
  bool isRotating = false;
  bool isZooming = false;
};

}  // namespace arbook::interaction
