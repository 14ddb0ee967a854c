#include "platform/core/math.hpp"

namespace platform {

Quat slerpShortest(const Quat& from, const Quat& to, float t) {
  return glm::normalize(glm::slerp(from, to, t));  // glm takes the shorter arc
}

}  // namespace platform
