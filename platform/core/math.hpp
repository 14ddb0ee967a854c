#pragma once
// Pose math shared by the engine and the app: one Euler convention for the whole system.
//
// Axes: x right, y up, z forward. Euler angles are in degrees and are applied
// z first, then x, then y, each about the fixed (parent) axes; as a product of
// quaternions q = qy * qx * qz. Angles read back from a quaternion are the exact
// inverse of that conversion and each lies in [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec3 = glm::vec3;
using Quat = glm::quat;  // stored w, x, y, z; identity is Quat(1, 0, 0, 0)

// Degrees to radians factor used wherever authored angles become rotations.
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.29578f;

// Euler angles (degrees) to a unit quaternion.
Quat quatFromEuler(const Vec3& degrees);
// Unit quaternion to Euler angles (degrees), each in [0, 360).
Vec3 eulerFromQuat(const Quat& q);
// Wrap one angle into [0, 360).
float wrapDegrees(float degrees);
// Spherical interpolation along the shorter arc; t is not clamped.
Quat slerpShortest(const Quat& from, const Quat& to, float t);

inline Vec3 rightOf(const Quat& q) { return q * Vec3(1, 0, 0); }
inline Vec3 upOf(const Quat& q) { return q * Vec3(0, 1, 0); }
inline Vec3 forwardOf(const Quat& q) { return q * Vec3(0, 0, 1); }

}  // namespace platform
