/*
 * Turns a float into text, in fixed notation for middling sizes and the shorter notation
 * otherwise.
 */
#include "platform/core/number_text.hpp"

#include <charconv>
#include <cmath>

namespace platform {

std::string floatToText(float value) {
  if (value == 0.0f) return "0";  // also for -0
  // Ample: fixed text below 1e21 has at most 21 integer digits.
  char buf[64];
  const float mag = std::fabs(value);
  const bool plain = mag >= 1e-6f && mag < 1e21f;
  auto [end, ec] = plain ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return "NaN";
  return std::string(buf, end);
}

}  // namespace platform
