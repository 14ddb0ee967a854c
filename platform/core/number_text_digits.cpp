// The shortest float text laid out from fmt's shortest round-trip digits,
// for C++ libraries whose std::to_chars has no floating-point form (the web
// build's). Gives the same text as floatToText does from std::to_chars.
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "platform/core/number_text.hpp"

namespace platform {

std::string floatToTextFromDigits(float value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0.0f) return "0";
  // fmt's shortest form: [-]d[.ddd][e±XX]. Take its digits and exponent.
  const std::string s = fmt::format("{}", value);
  std::string digits;
  int exponent = 0;  // of the first digit
  int point = -1;
  std::size_t i = s[0] == '-' ? 1 : 0;
  for (; i < s.size() && s[i] != 'e'; ++i) {
    if (s[i] == '.')
      point = static_cast<int>(digits.size());
    else
      digits += s[i];
  }
  if (point < 0) point = static_cast<int>(digits.size());
  if (i < s.size()) exponent = std::atoi(s.c_str() + i + 1);
  // Leading zeros ("0.00123") and trailing ones ("1200") are not digits.
  const auto first = digits.find_first_not_of('0');
  exponent += point - 1 - static_cast<int>(first);
  digits = digits.substr(first);
  digits.erase(digits.find_last_not_of('0') + 1);

  std::string out = value < 0 ? "-" : "";
  const float mag = std::fabs(value);
  const int n = static_cast<int>(digits.size());
  if (mag >= 1e-6f && mag < 1e21f) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent + 1 > n) {
      // A whole number past the float's precision: to_chars writes its
      // exact value, not the shortest digits padded with zeros.
      out += fmt::format("{:.0f}", static_cast<double>(mag));
    } else if (exponent + 1 == n) {
      out += digits;
    } else {
      out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return out;
  }
  // Outside that range the scientific form is always the shorter one.
  out += digits[0];
  if (n > 1) out += '.' + digits.substr(1);
  out += fmt::format("e{}{:02}", exponent < 0 ? '-' : '+', std::abs(exponent));
  return out;
}

}  // namespace platform
