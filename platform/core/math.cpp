#include "platform/core/math.hpp"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

#include <cmath>

namespace platform {

Quat quatFromEuler(const Vec3& degrees) {
  const Vec3 r = degrees * kDegToRad;
  // eulerAngleYXZ(yaw, pitch, roll) is Ry * Rx * Rz: z applied first, y last.
  return glm::normalize(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

float wrapDegrees(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;  // a tiny negative remainder can round up to 360
  return d;
}

Vec3 eulerFromQuat(const Quat& q) {
  float yaw = 0, pitch = 0, roll = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(glm::normalize(q)), yaw, pitch, roll);
  return {wrapDegrees(pitch * kRadToDeg), wrapDegrees(yaw * kRadToDeg), wrapDegrees(roll * kRadToDeg)};
}

Quat slerpShortest(const Quat& from, const Quat& to, float t) {
  return glm::normalize(glm::slerp(from, to, t));  // glm takes the shorter arc
}

}  // namespace platform
