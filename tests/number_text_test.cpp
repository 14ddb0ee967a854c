#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/number_text.hpp"

using platform::floatToText;
using platform::floatToTextFromDigits;

// The web build writes numbers with floatToTextFromDigits: its text must be
// floatToText's, or a trace from the web build differs from a native one.
TEST(FloatText, BothFormsAgreeOnTheEdgesOfTheirLayouts) {
  const float cases[] = {0.0f, -0.0f, 50.0f, 12.5f, 100 * (1 / 3.0f), 1e-6f, 9.99999e-7f, 1e21f, 9.9999e20f, 1e-7f,
                         1.5e16f, 123456789.0f, 0.1f, -0.001f, 1e38f, std::numeric_limits<float>::min(),
                         std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (float v : cases) EXPECT_EQ(floatToTextFromDigits(v), floatToText(v)) << std::bit_cast<std::uint32_t>(v);
  EXPECT_EQ(floatToTextFromDigits(12.5f), "12.5");
  EXPECT_EQ(floatToTextFromDigits(1e-7f), "1e-07");
}

TEST(FloatText, BothFormsAgreeAcrossEveryExponent) {
  // A spread of bit patterns over the whole range, both signs, every
  // exponent; the step is odd so the low mantissa bits vary too.
  int differ = 0;
  for (std::uint64_t bits = 0; bits <= 0xffffffffu && differ < 5; bits += 4099) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (std::isnan(v)) continue;
    const std::string want = floatToText(v), got = floatToTextFromDigits(v);
    if (want != got) {
      ++differ;
      ADD_FAILURE() << "bits " << bits << ": " << got << " instead of " << want;
    }
  }
}
