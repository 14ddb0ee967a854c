// Bad input that must end in a clear error, never in an abort: bad scene data
// reached by a background load (on the worker thread and paced), and the
// command line's own checks.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "apps/arbook/cli.hpp"
#include "platform/core/log.hpp"
#include "platform/headless/trace.hpp"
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

// ---------------------------------------------------------------- the command line

struct RunResult {
  int status;
  std::string out, err;
};

RunResult run(std::vector<std::string> args) {
  args.insert(args.begin(), {"arbook", "run", "--quiet"});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = arbook::runCli(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kHello = std::string(ARBOOK_SOURCE_DIR) + "/docs/examples/hello";

// Bad options stop before anything runs, with exit 2 and a line naming the
// option, and leave an existing trace file as it was.
TEST(RunOptions, BadValuesStopBeforeTheRunAndKeepTheOldTrace) {
  enginetest::ScratchFolder folder;
  const auto trace = folder.write("old.jsonl", "old trace\n");
  const auto scenario = folder.write("s.scenario", "frames 1\n");
  const auto badScene = folder.write("bad/scenes/a.json", R"({"objects": [{"name": "A", "scale": [1e400, 1, 1]}]})");
  folder.write("bad/catalogue.json", enginetest::catalogueFor({{"A", "scenes/a.json"}}));
  struct Case {
    std::vector<std::string> args;
    std::string what;
  };
  const std::vector<Case> cases{
      {{"--fps", "nan"}, "--fps: 'nan' is not a number from 1 to 1000"},
      {{"--fps", "inf"}, "--fps: 'inf' is not a number"},
      {{"--fps", "0.5"}, "--fps: '0.5' is not a number"},
      {{"--frames", "99999999999999999999"}, "--frames: '99999999999999999999' is not a whole number"},
      {{"--frames", "2147483648"}, "is not a whole number from 0 to 2147483647"},
      {{"--frames", "-1"}, "is not a whole number"},
      {{"--frames", "1e3"}, "is not a whole number"},
      {{"--scenario", scenario.string(), "--trace", scenario.string()}, "is the scenario file itself"},
      {{"--trace", folder.path().string()}, "is a folder"},
      {{"--trace", (folder.path() / "no/such/folder/t.jsonl").string()}, "in a folder that does not exist"},
      {{"--content", (folder.path() / "bad").string()}, "the number 1e400 is out of range"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (std::find(args.begin(), args.end(), "--trace") == args.end()) args.insert(args.end(), {"--trace", trace.string()});
    SCOPED_TRACE(args.front() + " " + args[1]);
    const RunResult r = run(args);
    EXPECT_EQ(r.status, arbook::kBadInput);
    EXPECT_NE(r.err.find(c.what), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(readAll(trace), "old trace\n");
    EXPECT_EQ(readAll(scenario), "frames 1\n");
  }
  (void)badScene;
}

TEST(RunOptions, ATraceThatCannotBeWrittenIsAFailureNotASuccess) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const RunResult r = run({"--content", kHello, "--frames", "3", "--trace", "/dev/full"});
  EXPECT_EQ(r.status, arbook::kBadInput);
  EXPECT_NE(r.err.find("/dev/full: cannot write the trace"), std::string::npos) << r.err;
}

// Every line is whole JSON, bytes that are not UTF-8 come out replaced, and
// the run's lines are on disk at the end of each frame.
TEST(Trace, LinesAreValidJsonWhateverTheTextAndWhole) {
  platform::Engine engine;
  engine.log().setConsole(false);
  std::ostringstream out;
  {
    platform::TraceWriter trace(engine, out);
    engine.log().error("bad bytes: \xff\xfe caf\xc3 end");
    engine.record("scene", {{"name", std::string("\x80\x81")}});
    engine.step();  // the next frame writes the last one's lines
    const std::string written = out.str();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);
    engine.log().info("held until the next frame");
    EXPECT_EQ(out.str().find("held"), std::string::npos);
  }
  std::istringstream lines(out.str());
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    EXPECT_TRUE(nlohmann::json::accept(line)) << line;
  }
  EXPECT_EQ(n, 3);
  EXPECT_NE(out.str().find("bad bytes: \xef\xbf\xbd"), std::string::npos);  // U+FFFD
}

TEST(Trace, ARunWithAScenarioWritesItsTraceAfterTheCheckedStart) {
  enginetest::ScratchFolder folder;
  const auto trace = folder.write("t.jsonl", "old\n");
  const RunResult r = run({"--content", kHello, "--scenario", kHello + "/hello.scenario", "--trace", trace.string()});
  EXPECT_EQ(r.status, arbook::kOk) << r.err;
  const std::string text = readAll(trace);
  EXPECT_TRUE(text.starts_with(R"({"frame":0,)")) << text.substr(0, 80);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
}

// ---------------------------------------------------------------- the log

TEST(LogMemory, StaysFlatAndKeepsCountsForExpectations) {
  platform::Log log;
  log.setConsole(false);
  log.info("first");
  for (int i = 0; i < 50000; ++i) log.error("the same error");
  for (int i = 0; i < 3000; ++i) log.warn("line " + std::to_string(i));
  EXPECT_EQ(log.entries().size(), platform::kLogHistory);
  EXPECT_EQ(log.entries().back().message, "line 2999");
  EXPECT_TRUE(log.contains("first"));  // long gone from the history, still counted
  EXPECT_EQ(log.count("the same error"), 50000);
  EXPECT_EQ(log.count("line 10"), 1);
  EXPECT_EQ(log.count("never written"), 0);
  EXPECT_EQ(log.levelCount(platform::LogLevel::Error), 50000);
  log.clear();
  EXPECT_FALSE(log.contains("first"));
  EXPECT_EQ(log.levelCount(platform::LogLevel::Error), 0);
}

}  // namespace
