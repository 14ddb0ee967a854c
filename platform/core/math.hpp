#pragma once
// Pose math shared by the engine and the app: one Euler convention for the whole system.
//
// Axes: x right, y up, z forward. Euler angles are in degrees and are applied
// z first, then x, then y, each about the fixed (parent) axes; as a product of
// quaternions q = qy * qx * qz. Angles read back from a quaternion are the exact
// inverse of that conversion and each lies in [0, 360).
#ifndef GLM_ENABLE_EXPERIMENTAL
#define GLM_ENABLE_EXPERIMENTAL
#endif
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace platform {

using Vec3 = glm::vec3;
using Quat = glm::quat;  // stored w, x, y, z; identity is Quat(1, 0, 0, 0)

// Degrees to radians factor used wherever authored angles become rotations.
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

// glm::normalize(q), bit for bit; a quaternion whose length is exactly 1
// (which glm::normalize returns unchanged) skips the square root and the
// division.
inline Quat normalized(const Quat& q) { return glm::dot(q, q) == 1.0f ? q : glm::normalize(q); }

// The conversions below are inline: the frame's hot paths (page anchors,
// turning models) call them for every object every frame.

// Euler angles (degrees) to a unit quaternion.
inline Quat quatFromEuler(const Vec3& degrees) {
  const Vec3 r = degrees * kDegToRad;
  // eulerAngleYXZ(yaw, pitch, roll) is Ry * Rx * Rz: z applied first, y last.
  return normalized(glm::quat_cast(glm::eulerAngleYXZ(r.y, r.x, r.z)));
}

// Wrap one angle into [0, 360).
inline float wrapDegrees(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  if (d >= 360.0f) d -= 360.0f;  // a tiny negative remainder can round up to 360
  return d;
}

// Unit quaternion to Euler angles (degrees), each in [0, 360).
inline Vec3 eulerFromQuat(const Quat& q) {
  float yaw = 0, pitch = 0, roll = 0;
  glm::extractEulerAngleYXZ(glm::mat4_cast(normalized(q)), yaw, pitch, roll);
  return {wrapDegrees(pitch * kRadToDeg), wrapDegrees(yaw * kRadToDeg), wrapDegrees(roll * kRadToDeg)};
}
// Spherical interpolation along the shorter arc; t is not clamped.
Quat slerpShortest(const Quat& from, const Quat& to, float t);

inline Vec3 rightOf(const Quat& q) { return q * Vec3(1, 0, 0); }
inline Vec3 upOf(const Quat& q) { return q * Vec3(0, 1, 0); }
inline Vec3 forwardOf(const Quat& q) { return q * Vec3(0, 0, 1); }

}  // namespace platform
