#pragma once
// A page anchor that steadies the pose the tracker writes into it.
//
// The tracker writes each new raw page pose into the anchor before the
// anchor's frame tick; the tick compares it with the filtered pose and
//   - ignores it when every position axis is within trasMin (and the
//     rotation gate stays shut): tracking noise, the content holds still;
//   - ignores it when every position axis is trasMax or more away (and the
//     rotation gate stays shut): a bad frame, the content holds still;
//   - otherwise moves the whole filtered pose lerpT of the way towards it.
// The rotation gate opens only if every Euler angle is off by over rotMin
// while some angle stays under rotMax. The filtered pose is then
// written back into the anchor, so the content is drawn there.
//
// Angles are compared per axis, each brought into (-90, 270] first. The
// anchor's pose is read and written in world space.
#include "platform/core/classdb.hpp"
#include "platform/runtime/tracker.hpp"

namespace arbook::interaction {

class SmoothedPageAnchor : public platform::PageAnchor {
  ARBOOK_CLASS(SmoothedPageAnchor)

 public:
  float rotMin = 3.0f;    // rotation dead band, degrees
  float rotMax = 6.0f;    // rotation jump limit, degrees
  float trasMin = 0.06f;  // position dead band, world units
  float trasMax = 0.13f;  // position jump limit, world units
  float lerpT = 0.2f;     // share of the remaining difference taken per new pose, clamped to [0, 1]

  // The filtered pose: position, and Euler angles in degrees.
  platform::Vec3 filteredPosition() const { return {lastX, lastY, lastZ}; }
  platform::Vec3 filteredAngles() const { return {lastRX, lastRY, lastRZ}; }

 private:
  void onTick() override;

  float lastX = 0.0f;
  float lastRX = 0.0f;
  float lastY = 0.0f;
  float lastRY = 0.0f;
  float lastZ = 0.0f;
  float lastRZ = 0.0f;
};

// One Euler angle brought into (-90, 270]: whole turns removed, and angles
// above 270 taken as their negative equivalent.
float pageAngle(float degrees);

}  // namespace arbook::interaction
