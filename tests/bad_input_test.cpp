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

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "apps/arbook/cli.hpp"
#include "platform/components/ui.hpp"
#include "platform/core/log.hpp"
#include "platform/headless/trace.hpp"
#include "platform/services/audio.hpp"
#include "platform/runtime/scene_loading.hpp"
#include "platform/runtime/tracker.hpp"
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

TEST(LogConsole, FoldsARepeatedLineAndHonoursItsLevelAndSilence) {
  testing::internal::CaptureStderr();
  {
    platform::Log log;
    log.write(platform::LogLevel::Debug, "hidden below the console level");
    for (int i = 0; i < 10; ++i) log.warn("again");
    log.info("next");
    log.setConsole(false);
    log.error("silenced");
    log.setConsoleLevel(platform::LogLevel::Debug);  // still silenced
    log.error("still silenced");
    log.setConsole(true);
    // A repeat still going when the log ends is summed up then.
    for (int i = 0; i < 5; ++i) log.error("last");
    EXPECT_EQ(log.count("silenced"), 1);
    EXPECT_EQ(log.levelCount(platform::LogLevel::Debug), 1);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[warning] again\n[warning] again\n[warning] again\n"
            "[warning] (the line above came 7 more times)\n[info] next\n"
            "[error] last\n[error] last\n[error] last\n[error] (the line above came 2 more times)\n");
}

TEST(LogConsole, AListenerMayWriteToTheLogItself) {
  platform::Log log;
  log.setConsole(false);
  log.setListener([&](platform::LogLevel, std::string_view line) {
    if (line == "outer") log.info("inner");
  });
  log.info("outer");
  ASSERT_EQ(log.entries().size(), 2u);
  EXPECT_EQ(log.entries()[0].message, "outer");
  EXPECT_EQ(log.entries()[1].message, "inner");
}

// ---------------------------------------------------------------- sound files

// The first 4 KiB of a real FLAC file whose header is made to claim
// `frames` frames of sound (the rest of the file is cut off).
std::filesystem::path flacClaiming(const enginetest::ScratchFolder& folder, std::uint64_t frames,
                                   std::uint64_t sampleRate = 0) {
  std::string d = readAll(std::string(ARBOOK_TEST_DATA) + "/audio/audio/three-seconds.flac");
  // STREAMINFO follows "fLaC" and a 4-byte block header; its bytes 10..17 hold
  // 20 bits of sample rate, 3 of channels, 5 of sample size, 36 of frames.
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | static_cast<unsigned char>(d[18 + i]);
  if (sampleRate) bits = (bits & ((std::uint64_t{1} << 44) - 1)) | sampleRate << 44;
  bits = (bits & ~((std::uint64_t{1} << 36) - 1)) | frames;
  for (int i = 7; i >= 0; --i, bits >>= 8) d[static_cast<std::size_t>(18 + i)] = static_cast<char>(bits & 0xff);
  return folder.write("claim.flac", d.substr(0, 4096));
}

TEST(SoundFiles, AHeaderClaimingOverTheLongestClipIsRefused) {
  enginetest::ScratchFolder folder;
  const auto file = flacClaiming(folder, (std::uint64_t{1} << 36) - 1);
  try {
    (void)platform::SoundClip::decode(file, "claim.flac");
    ADD_FAILURE() << "the clip decoded";
  } catch (const platform::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("longer than 30 minutes"), std::string::npos) << e.what();
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__has_feature)
#define ARBOOK_ADDRESS_LIMIT_WORKS 1
#elif defined(__has_feature)
#if !__has_feature(address_sanitizer)
#define ARBOOK_ADDRESS_LIMIT_WORKS 1
#endif
#endif

// A claim just under the longest clip (hundreds of MB of samples) must not be
// set aside before reading: under a 256 MiB address space the 4 KiB file
// decodes to what it really holds, or is refused as damaged, never as too big
// for memory.
TEST(SoundFiles, AHeaderClaimIsNotTrustedForMemory) {
#ifndef ARBOOK_ADDRESS_LIMIT_WORKS
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#elif defined(ARBOOK_EMULATED)
  GTEST_SKIP() << "under an emulator the death test cannot start the program again, and the emulator needs the "
                  "address space itself";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enginetest::ScratchFolder folder;
  const std::uint64_t rate = 192000;  // the highest: 30 minutes are 700 MB of samples
  const auto file = flacClaiming(folder, 30 * 60 * rate - 1, rate);
  const auto decodeUnderLimit = [&file] {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 256u << 20;
    setrlimit(RLIMIT_AS, &limit);
    try {
      const auto clip = platform::SoundClip::decode(file, "claim.flac");
      std::_Exit(clip->length() < 60.0f ? 0 : 3);
    } catch (const platform::DataError& e) {
      std::_Exit(std::string(e.what()).find("memory") == std::string::npos ? 0 : 4);
    }
  };
  EXPECT_EXIT(decodeUnderLimit(), ::testing::ExitedWithCode(0), "");
#endif
}

// ---------------------------------------------------------------- binding cycles

// Fires its list from a plain handler, so the loader cannot tell it forwards.
class Relay : public platform::Component {
  ARBOOK_CLASS(Relay)

 public:
  platform::EventList out;
  int calls = 0;
  void go() {
    ++calls;
    engine().fire(out);
  }
};

void Relay::bind(platform::ClassBuilder<Relay>& b) {
  b.field("out", &Relay::out);
  b.handler("go", &Relay::go);
}

std::string clicking(const std::string& name, const std::string& target) {
  return R"({"name": ")" + name + R"(", "components": [{"class": "Button", "fields": {"clicked": [{"object": ")" +
         target + R"(", "class": "Button", "handler": "click"}]}}]})";
}

class BindingCycles : public EngineTest {
 protected:
  BindingCycles() { platform::ClassDB::instance().add<Relay>(); }
};

TEST_F(BindingCycles, ButtonsClickingEachOtherInACircleAreRefusedAtLoad) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"self", clicking("A", "A")},
      {"pair", clicking("A", "B") + ", " + clicking("B", "A")},
      {"three, behind a good one", clicking("Start", "A") + ", " + clicking("A", "B") + ", " + clicking("B", "C") +
                                       ", " + clicking("C", "A")}};
  openScenes({{"Calm", R"({"objects": [{"name": "Calm"}]})"}});
  for (const auto& [name, objects] : cases) {
    SCOPED_TRACE(name);
    folder.write("scenes/Bad.json", R"({"objects": [)" + objects + "]}");
    folder.write("catalogue.json", enginetest::catalogueFor({{"Calm", "scenes/Calm.json"}, {"Bad", "scenes/Bad.json"}}));
    engine.setContent(std::make_shared<platform::Content>(platform::Content::load(folder.path())));
    try {
      engine.openScene("Bad");
      ADD_FAILURE() << "the scene loaded";
    } catch (const platform::LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("field 'clicked': the bindings call each other in a cycle: 'A' Button.click"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(engine.sceneName(), "Calm");
  }
  // A chain that ends is fine.
  folder.write("scenes/Bad.json", R"({"objects": [)" + clicking("A", "B") + ", " + clicking("B", "C") +
                                      R"(, {"name": "C", "components": [{"class": "Button"}]}]})");
  EXPECT_NO_THROW(engine.openScene("Bad"));
}

// A cycle the loader cannot see, reached from a page event and from a click:
// stopped at the depth limit, reported once each time, and the run goes on.
TEST_F(BindingCycles, ACycleAtRunTimeIsStoppedAndReportedOnce) {
  const std::string relay = R"({"class": "Relay", "fields": {"out": [{"object": "B", "class": "Relay", "handler": "go"}]}})";
  const std::string back = R"({"class": "Relay", "fields": {"out": [{"object": "A", "class": "Relay", "handler": "go"}]}})";
  openScenes({{"Loop", R"({"objects": [
      {"name": "Page", "components": [{"class": "PageAnchor", "fields": {"page": "p",
          "onFound": [{"object": "A", "class": "Relay", "handler": "go"}]}}]},
      {"name": "A", "components": [)" + relay + R"(]},
      {"name": "B", "components": [)" + back + R"(]},
      {"name": "Go", "components": [{"class": "Button", "fields": {"clicked": [{"object": "A", "class": "Relay", "handler": "go"}]}}]}]})"}});
  engine.step();
  auto& tracker = dynamic_cast<platform::ScriptedTracker&>(engine.tracker());
  tracker.found(*platform::findPageAnchor(engine, "p"));
  engine.step();
  ASSERT_EQ(recorder.failures.size(), 1u);
  EXPECT_NE(recorder.failures[0].message.find("the bindings call each other in a cycle; stopped 64 calls deep"),
            std::string::npos)
      << recorder.failures[0].message;
  const Relay* a = engine.find("A")->getComponent<Relay>();
  EXPECT_EQ(a->calls, platform::kMostNestedCalls / 2);
  engine.find("Go")->getComponent<platform::Button>()->click();
  EXPECT_EQ(recorder.failures.size(), 2u);
  engine.step();
  EXPECT_EQ(errors().size(), 2u);
}

}  // namespace
