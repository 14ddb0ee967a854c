#include "apps/arbook/commands.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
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
  long frames = -1;
  float fps = 60.0f;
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

int runHeadless(const RunOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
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
    err << "error: " << (content->folder() / "catalogue.json").string() << ": no scene named '" << scene << "'\n";
    return kBadInput;
  }

  std::ofstream traceFile;
  if (!opt.trace.empty()) {
    traceFile.open(opt.trace, std::ios::trunc);
    if (!traceFile) {
      err << "error: " << opt.trace << ": cannot write the trace file\n";
      return kBadInput;
    }
  }

  platform::Engine engine;
  engine.setContent(content);
  engine.setFixedStep(1.0f / opt.fps);
  std::unique_ptr<platform::TraceWriter> trace;
  if (traceFile.is_open()) trace = std::make_unique<platform::TraceWriter>(engine, traceFile);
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
    const long frames = opt.frames >= 0 ? opt.frames : (scenario ? 0 : camera ? -1 : 60);
    for (long i = 0; frames < 0 || i < frames; ++i) {
      if (camera && camera->ended()) break;
      engine.step();
    }
  } catch (const platform::ScenarioFailure& e) {
    err << "scenario failed: " << e.what() << '\n';
    status = kExpectationFailed;
  }
  int errors = 0;
  for (const auto& entry : engine.log().entries())
    if (entry.level == platform::LogLevel::Error) ++errors;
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
  run->add_option("--frames", opt->frames, "Frames to run (after the scenario, if any; with a camera, default: until its pictures end)")->check(CLI::NonNegativeNumber);
  run->add_option("--trace", opt->trace, "Write a JSON Lines trace to this file");
  run->add_option("--fps", opt->fps, "Fixed frame rate of the headless run")->check(CLI::Range(1.0f, 1000.0f));
  run->add_flag("--quiet", opt->quiet, "Print only the summary line");
  run->add_option("--audio", opt->audio, "Sound output: null (silent, game-time clock) or openal (real sound, frames "
                                         "paced to the wall clock)")
      ->check(CLI::IsMember({"null", "openal"}))
      ->capture_default_str();
  addCameraOptions(*run, opt->camera);
  return {run, [opt](std::ostream& out, std::ostream& err) { return runHeadless(*opt, out, err); }};
}

}  // namespace arbook
