#include "apps/arbook/commands.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/camera_options.hpp"
#include "platform/core/content.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/headless/trace.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/services/audio.hpp"

namespace arbook {

namespace {


struct RunOptions {
  std::string content;
  std::string scene;
  std::string scenario;
  std::string trace;
  std::string frames;  // checked by hand: a value past the range must not saturate
  std::string fps = "60";
  bool quiet = false;
  std::string audio = "null";
  CameraOptions camera;
};

// With real sound the frames keep to the wall clock, so that game time and
// the sound device's clock run together.
class RealTimePacer : public platform::EngineObserver {
 public:
  explicit RealTimePacer(platform::Engine& engine) : engine_(engine) { engine_.addObserver(this); }
  ~RealTimePacer() override { engine_.removeObserver(this); }
  RealTimePacer(const RealTimePacer&) = delete;
  RealTimePacer& operator=(const RealTimePacer&) = delete;
  void onFrame(std::uint64_t /*frame*/, double time) override {
    std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(time)));
  }

 private:
  platform::Engine& engine_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Largest --frames: a run of more frames than an int holds is a mistake.
constexpr long kMostFrames = std::numeric_limits<int>::max();

std::optional<long> wholeNumber(const std::string& text, long most) {
  long v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || v < 0 || v > most) return std::nullopt;
  return v;
}

std::optional<float> frameRate(const std::string& text) {
  float v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || !std::isfinite(v) || v < 1.0f || v > 1000.0f) return std::nullopt;
  return v;
}

// Why the trace cannot be written to `path`, checked before the run starts
// so that nothing is replaced yet; empty when it can.
std::string traceProblem(const std::filesystem::path& path, const std::string& scenario) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!scenario.empty() && fs::equivalent(path, scenario, ec)) return "is the scenario file itself";
  if (fs::is_directory(path, ec)) return "is a folder";
  if (fs::exists(path, ec)) return ::access(path.c_str(), W_OK) == 0 ? "" : "cannot be written";
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::is_directory(parent, ec)) return "is in a folder that does not exist";
  return ::access(parent.c_str(), W_OK) == 0 ? "" : "cannot be made in its folder";
}

int runHeadless(const RunOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
  const std::optional<long> frameOption = opt.frames.empty() ? std::optional<long>(-1) : wholeNumber(opt.frames, kMostFrames);
  if (!frameOption) {
    err << "error: --frames: '" << platform::textExcerpt(opt.frames) << "' is not a whole number from 0 to "
        << kMostFrames << '\n';
    return kBadInput;
  }
  const std::optional<float> fps = frameRate(opt.fps);
  if (!fps) {
    err << "error: --fps: '" << platform::textExcerpt(opt.fps) << "' is not a number from 1 to 1000\n";
    return kBadInput;
  }
  std::shared_ptr<const platform::Content> content;
  std::optional<platform::Scenario> scenario;
  try {
    content = std::make_shared<const platform::Content>(platform::Content::load(opt.content));
    if (!opt.scenario.empty()) scenario = platform::Scenario::load(opt.scenario);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  const std::string scene = opt.scene.empty() ? content->startScene() : opt.scene;
  if (!content->hasScene(scene)) {
    err << "error: " << (content->folder() / "catalogue.json").string() << ": no scene named '"
        << platform::textExcerpt(scene) << "'\n";
    return kBadInput;
  }
  if (!opt.trace.empty()) {
    if (const std::string problem = traceProblem(opt.trace, opt.scenario); !problem.empty()) {
      err << "error: --trace: " << opt.trace << " " << problem << '\n';
      return kBadInput;
    }
  }

  platform::Engine engine;
  engine.setContent(content);
  engine.setFixedStep(1.0f / *fps);
  // The trace file is opened (and an old one replaced) only once the scene
  // has opened; until then the records wait in memory.
  std::ofstream traceFile;
  std::unique_ptr<platform::TraceWriter> trace;
  if (!opt.trace.empty()) trace = std::make_unique<platform::TraceWriter>(engine);
  std::ostream devnull(nullptr);
  platform::AccountPrinter account(engine, opt.quiet ? devnull : out);
  std::optional<RealTimePacer> pacer;
  if (engine.service<platform::AudioSystem>().useOutput(opt.audio) != "null") {
    pacer.emplace(engine);
  }

  try {
    engine.openScene(scene);
  } catch (const platform::LoadError& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  if (trace) {
    // Unbuffered: each write is one whole run of lines.
    traceFile.rdbuf()->pubsetbuf(nullptr, 0);
    traceFile.open(opt.trace, std::ios::binary | std::ios::trunc);
    if (!traceFile || !trace->attach(traceFile)) {
      err << "error: --trace: " << opt.trace << ": cannot write the trace (" << std::strerror(errno) << ")\n";
      return kBadInput;
    }
  }

  // With a camera the tracker works from its pictures; a source that ends
  // (a video) ends the run.
  platform::vision::CameraTracker* camera = nullptr;
  if (opt.camera.any()) {
    try {
      auto tracker = makeCameraTracker(opt.camera, engine);
      camera = tracker.get();
      engine.setTracker(std::move(tracker));
    } catch (const std::exception& e) {
      err << "error: " << e.what() << '\n';
      return kBadInput;
    }
  }

  int status = kOk;
  try {
    if (scenario) scenario->play(engine);
    const long frames = *frameOption >= 0 ? *frameOption : (scenario ? 0 : camera ? -1 : 60);
    for (long i = 0; (frames < 0 || i < frames) && !(trace && trace->failed()); ++i) {
      if (camera && camera->ended()) break;
      engine.step();
    }
  } catch (const platform::ScenarioFailure& e) {
    err << "scenario failed: " << e.what() << '\n';
    status = kExpectationFailed;
  }
  if (trace && !trace->flush()) {
    err << "error: --trace: " << opt.trace << ": the trace could not be written in full (" << std::strerror(errno)
        << ")\n";
    status = kExpectationFailed;
  }
  const int errors = engine.log().levelCount(platform::LogLevel::Error);
  out << fmt::format("done: {} frames, {:.3f} s of game time, {} pages found, {} lost, {} failures, {} errors logged\n",
                     engine.frame(), engine.time(), account.pagesFound(), account.pagesLost(), account.failures(),
                     errors);
  return status;
}

}  // namespace

Command addRunCommand(CLI::App& app) {
  auto opt = std::make_shared<RunOptions>();
  opt->content = defaultContent();
  CLI::App* run = app.add_subcommand("run", "Load a scene and run frames or a scenario script");
  run->add_option("--content", opt->content, "Content folder with catalogue.json")->capture_default_str();
  run->add_option("--scene", opt->scene, "Scene to start (default: the catalogue's start scene)");
  run->add_option("--scenario", opt->scenario, "Scenario script to play");
  run->add_option("--frames", opt->frames, "Frames to run (after the scenario, if any; with a camera, until its "
                                           "pictures end), 0 to 2147483647");
  run->add_option("--trace", opt->trace, "Write a JSON Lines trace to this file");
  run->add_option("--fps", opt->fps, "Fixed frame rate of the headless run, 1 to 1000")->capture_default_str();
  run->add_flag("--quiet", opt->quiet, "Print only the summary line");
  run->add_option("--audio", opt->audio, "Sound output: null (silent, game-time clock) or openal (real sound, frames "
                                         "paced to the wall clock)")
      ->check(CLI::IsMember({"null", "openal"}))
      ->capture_default_str();
  addCameraOptions(*run, opt->camera);
  return {run, [opt](std::ostream& out, std::ostream& err) { return runHeadless(*opt, out, err); }};
}

}  // namespace arbook
