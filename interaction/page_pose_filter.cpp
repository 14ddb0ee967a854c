/*
 * Filters a noisy pose by comparing it with a remembered one, and lets the remembered pose follow
 * only when a gate opens. Each tick reads the raw pose, tests the differences, blends if allowed,
 * and then overwrites the object's pose with the filtered one.
 */
#include "interaction/page_pose_filter.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/engine.hpp"

namespace arbook::interaction {

using platform::Vec3;

float pageAngle(float degrees) {
  float e = std::fmod(degrees, 360.0f);  // whole turns off, keeping the sign
  // 350 becomes -10, so jitter between 359 and 1 compares as -1 against 1, a difference of 2
  // instead of 358.
  if (e > 270.0f) e -= 360.0f;
  return e;
}

void SmoothedPageAnchor::bind(platform::ClassBuilder<SmoothedPageAnchor>& b) {
  bindAnchorFields(b);
  b.state("lastX", &SmoothedPageAnchor::lastX)
      .state("lastRX", &SmoothedPageAnchor::lastRX)
      .state("lastY", &SmoothedPageAnchor::lastY)
      .state("lastRY", &SmoothedPageAnchor::lastRY)
      .state("lastZ", &SmoothedPageAnchor::lastZ)
      .state("lastRZ", &SmoothedPageAnchor::lastRZ);
  b.field("rotMin", &SmoothedPageAnchor::rotMin)
      .field("rotMax", &SmoothedPageAnchor::rotMax)
      .field("trasMin", &SmoothedPageAnchor::trasMin)
      .field("trasMax", &SmoothedPageAnchor::trasMax)
      .field("lerpT", &SmoothedPageAnchor::lerpT);
}

void SmoothedPageAnchor::onTick() {
  platform::SceneObject& o = object();
  const Vec3 e = o.eulerAngles();
  const Vec3 angles(pageAngle(e.x), pageAngle(e.y), pageAngle(e.z));
  const Vec3 position = o.position();

  const Vec3 dp = glm::abs(position - filteredPosition());
  const Vec3 da = glm::abs(angles - filteredAngles());
  auto any = [](const Vec3& d, auto test) { return test(d.x) || test(d.y) || test(d.z); };
  auto all = [](const Vec3& d, auto test) { return test(d.x) && test(d.y) && test(d.z); };
  // Strict comparisons: a difference equal to a dead band stays inside it,
  // one equal to a jump limit counts as a jump.
  const bool positionGate = any(dp, [&](float d) { return d > trasMin; }) && any(dp, [&](float d) { return d < trasMax; });
  // Differences of (4, 5, 1) stay shut at the default limits because 1 is not above 3; (4, 5, 8)
  // opens, since 4 is under 6.
  const bool rotationGate = all(da, [&](float d) { return d > rotMin; }) && any(da, [&](float d) { return d < rotMax; });

  if (positionGate || rotationGate) {
    // A share above 1 would overshoot the new pose, and a negative one would move away from it.
    const float t = std::clamp(lerpT, 0.0f, 1.0f);
    // With t = 0.2, a lastX of 1.0 and a new x of 1.1 give 1.02. Either gate moves all six values.
    lastX += (position.x - lastX) * t;
    lastY += (position.y - lastY) * t;
    lastZ += (position.z - lastZ) * t;
    lastRX += (angles.x - lastRX) * t;
    lastRY += (angles.y - lastRY) * t;
    lastRZ += (angles.z - lastRZ) * t;
  }
  // Written even when both gates are shut: this replaces the rejected raw pose and holds the
  // content still.
  o.setRotation(platform::quatFromEuler(filteredAngles()));
  o.setPosition(filteredPosition());
}

}  // namespace arbook::interaction
