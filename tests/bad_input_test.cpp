// Bad input that must end in a clear error, never in an abort: bad scene data
// reached by a background load (on the worker thread and paced), and the
// command line's own checks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/runtime/scene_loading.hpp"
#include "test_support.hpp"

namespace {

using enginetest::EngineTest;

struct BadLoad {
  std::string name;
  std::string text;  // the scene file
  std::string what;  // must appear in the logged error
};

void PrintTo(const BadLoad& c, std::ostream* os) { *os << c.name; }

class BadBackgroundLoads : public EngineTest, public ::testing::WithParamInterface<std::tuple<BadLoad, int>> {};

// pace 0: a worker thread does the load; pace 1: one unit per frame.
TEST_P(BadBackgroundLoads, FailLoggedAndTheRunningSceneStays) {
  const auto& [bad, pace] = GetParam();
  openScenes({{"Calm", R"({"objects": [{"name": "Calm"}]})"}, {"Bad", bad.text}});
  engine.setLoadPace(pace);
  engine.step();
  const auto load = engine.loadSceneInBackground("Bad");
  ASSERT_NE(load, nullptr);
  // The worker may need a moment of wall-clock time.
  for (int i = 0; i < 2000 && !load->failed() && !load->done(); ++i) {
    engine.step();
    if (pace == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(load->failed());
  EXPECT_FALSE(load->done());
  EXPECT_EQ(engine.sceneName(), "Calm");
  EXPECT_NE(engine.find("Calm"), nullptr);
  const auto lines = errors();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with((folder.path() / "scenes/Bad.json").string() + ": ")) << lines[0];
  EXPECT_NE(lines[0].find(bad.what), std::string::npos) << lines[0];
  EXPECT_LT(lines[0].size(), 400u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadBackgroundLoads,
    ::testing::Combine(
        ::testing::Values(
            BadLoad{"number_beyond_a_double", R"({"objects": [{"name": "A", "position": [0, 1e400, 0]}]})",
                    "line 1, column 44: the number 1e400 is out of range"},
            BadLoad{"key_twice", R"({"objects": [{"name": "A", "name": "B"}]})", "the key 'name' is written twice"},
            BadLoad{"nested_too_deep", R"({"objects": [{"name": "A", "tag": )" + std::string(3000, '[') +
                                           std::string(3000, ']') + "}]}",
                    "nested deeper than 128 levels"},
            // The early class check must not trip over a name that is not text.
            BadLoad{"unknown_class_on_unnamed_object", R"({"objects": [{"name": 5, "components": [{"class": "Nope"}]}]})",
                    "object '?': unknown class 'Nope'"},
            BadLoad{"float_overflow_at_take_over", R"({"objects": [{"name": "A", "scale": [1, 1, 1e300]}]})",
                    "beyond the range of a float"}),
        ::testing::Values(0, 1)),
    [](const auto& info) {
      return std::get<0>(info.param).name + (std::get<1>(info.param) ? "_paced" : "_worker");
    });

}  // namespace
