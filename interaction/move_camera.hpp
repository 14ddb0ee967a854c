#pragma once
// Desktop viewing: three mouse buttons steer the object (meant to be a
// camera). Left turns it, right pans it, middle dollies it in and out. Every
// frame it moves by an amount that grows with the pointer's distance from the
// spot where the button went down; keep the pointer away from that spot and
// the motion goes on.
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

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
