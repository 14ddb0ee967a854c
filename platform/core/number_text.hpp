#pragma once
// The default decimal form of single-precision numbers shown to users.
#include <string>

namespace platform {

// The shortest decimal text that reads back as the same float: "50" for
// 50.0f, "12.5" for 12.5f, "33.333336" for 100 * (1 / 3.0f). A point is the
// decimal separator; there is no exponent for values between 1e-6 and 1e21.
std::string floatToText(float value);
// The same text, laid out from fmt's shortest round-trip digits instead of
// std::to_chars: what floatToText is where the C++ library's to_chars has
// no floating-point form (the web build).
std::string floatToTextFromDigits(float value);

}  // namespace platform
