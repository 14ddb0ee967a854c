// The progress line of long work: what it says, and that it says nothing
// where no one watches a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/progress_line.hpp"

TEST(ProgressLine, SaysDoneOfTotalRateAndTimeLeft) {
  const platform::ProgressLine p("scoring pages", 59);
  EXPECT_EQ(p.text(12, 3.0), "scoring pages: 12 of 59, 4.0 a second, 12 s left");
  EXPECT_EQ(p.text(0, 0.5), "scoring pages: 0 of 59");
  EXPECT_EQ(p.text(59, 2.0), "scoring pages: 59 of 59, 30 a second");
  EXPECT_EQ(platform::ProgressLine("pictures", 10000).text(100, 10.0),
            "pictures: 100 of 10000, 10 a second, 16 min 30 s left");
  EXPECT_EQ(platform::ProgressLine("frames", 0).text(5000, 2.0), "frames: 5000, 2500 a second");
}

TEST(ProgressLine, WritesNothingWhenNotOnATerminal) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  ASSERT_TRUE(file);
  {
    platform::ProgressLine p("work", 3, file.get());
    for (std::size_t i = 0; i < 3; ++i) p.update(i);
  }
  EXPECT_EQ(std::ftell(file.get()), 0L);
}
