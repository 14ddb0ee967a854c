// floatToText for the web build, whose C++ library has no floating-point
// std::to_chars: the same text, laid out from fmt's shortest digits.
#include "platform/core/number_text.hpp"

namespace platform {

std::string floatToText(float value) { return floatToTextFromDigits(value); }

}  // namespace platform
