// Scenario files are read as a stream: load() checks every line before
// anything runs and keeps only the texts, play() reads the file again a part
// at a time. Line numbers run on across the parts, and a file changed
// between the two readings stops the run with its line named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/headless/scenario.hpp"
#include "test_support.hpp"

namespace {

using platform::Scenario;
using platform::ScenarioError;
using platform::ScenarioFailure;

class ScenarioStream : public enginetest::EngineTest {
 protected:
  ScenarioStream() { openScenes({{"Shelf", R"({"objects": [{"name": "Box"}]})"}}); }
  std::string write(const std::string& text) { return folder.write("long.scenario", text).string(); }
  std::string failureOf(const Scenario& s) {
    try {
      s.play(engine);
    } catch (const ScenarioFailure& e) {
      return e.what();
    }
    return "";
  }
};

// Far longer than one part: expectations, comments and blank lines, so that
// the parts break between commands on lines that are not consecutive.
std::string longScript(int rounds, std::string last) {
  std::string text;
  for (int i = 0; i < rounds; ++i) text += "expect position Box 0 0 0\n# a note\n\nframes 1\n";
  return text + last + "\n";
}

TEST_F(ScenarioStream, ALoadedFilePlaysToItsEndWithTheLineNumbersOfItsText) {
  constexpr int kRounds = 12000;  // about three parts
  const std::string text = longScript(kRounds, "expect position Box 1 0 0");
  const std::string file = write(text);
  const Scenario loaded = Scenario::load(file);
  EXPECT_EQ(loaded.size(), 2u * kRounds + 1);
  EXPECT_EQ(loaded.commandBytes(), 0u);  // nothing held but the texts
  EXPECT_EQ(loaded.textCount(), 1u);
  const auto streamed = loaded.commands();
  const auto held = Scenario::parse(text, file).commands();
  ASSERT_EQ(streamed.size(), held.size());
  for (std::size_t i = 0; i < held.size(); i += 997) {
    EXPECT_EQ(streamed[i].line, held[i].line) << i;
    EXPECT_EQ(streamed[i].words, held[i].words) << i;
  }
  EXPECT_EQ(streamed.back().line, 4 * kRounds + 1);
  EXPECT_EQ(failureOf(loaded), fmt::format("{}:{}: expected position of 'Box' to be (1, 0, 0) within 0.0001, but "
                                           "it is (0, 0, 0)",
                                           file, 4 * kRounds + 1));
  EXPECT_EQ(engine.frame(), static_cast<std::uint64_t>(kRounds));
}

TEST_F(ScenarioStream, ABadLineAnywhereFailsTheLoadBeforeAFrameRuns) {
  const std::string file = write(longScript(12000, "frames nope"));
  try {
    (void)Scenario::load(file);
    ADD_FAILURE() << "the script loaded";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), file + ":48001: 'nope' is not a valid whole number");
  }
  EXPECT_EQ(engine.frame(), 0u);
}

// The file is checked once; what plays is what is read the second time.
TEST_F(ScenarioStream, AFileChangedAfterItsCheckStopsTheRunAtTheChangedLine) {
  struct Case {
    const char* what;
    std::string now;
    std::string says;
  };
  const std::string file = folder.path().string() + "/long.scenario";
  for (const Case& c : {Case{"a bad line", "frames 1\nnope\n",
                             file + ":2: unknown command 'nope' (the file changed after it was checked)"},
                        Case{"new names", "frames 1\nexpect active Other true\nexpect active Box true\n",
                             file + ":3: the file changed after it was checked"},
                        Case{"gone", "", file + ": cannot open the scenario again to play it"}}) {
    const Scenario loaded = Scenario::load(write("frames 1\nexpect active Box true\n"));
    if (c.now.empty()) std::filesystem::remove(file);
    else write(c.now);
    EXPECT_EQ(failureOf(loaded), c.says) << c.what;
  }
}

}  // namespace
