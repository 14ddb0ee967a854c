#include "apps/arbook/commands.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <memory>
#include <optional>

#include "apps/arbook/camera_options.hpp"
#include "apps/arbook/modules.hpp"
#include "apps/arbook/session.hpp"
#ifdef __EMSCRIPTEN__
#include "apps/arbook/page_loop.hpp"
#endif

namespace arbook {

namespace {

struct RunOptions : SessionOptions {
  std::string frames;  // checked by hand: a value past the range must not saturate
  CameraOptions camera;
};

int runHeadless(const RunOptions& opt, std::ostream& out, std::ostream& err) {
  const std::optional<long> frames = frameCount(opt.frames);
  if (!frames) {
    err << "error: --frames: '" << platform::textExcerpt(opt.frames) << "' is not a whole number from 0 to "
        << kMostFrames << '\n';
    return kBadInput;
  }
  std::unique_ptr<Session> session = Session::create(opt, out, err);
  if (!session) return kBadInput;
  // The camera options are there only with the vision module (modules.hpp).
  const VisionModule* vision = visionModule();
  // A camera, video or picture folder opens before the scene does: one that
  // cannot is the one line printed.
  if (vision && vision->anyCamera(opt.camera)) {
    try {
      vision->openCameraSource(opt.camera, session->engine());
    } catch (const std::exception& e) {
      err << "error: " << e.what() << '\n';
      return kBadInput;
    }
  }
  if (!session->openScene(err)) return kBadInput;
  if (session->realSound()) session->paceToWallClock();
  // With a camera the tracker works from its pictures; without --frames or a
  // scenario the run goes on until they end (a video's end).
  // The tracker is known here as a page tracker only: its code is the
  // module's.
  platform::PageTracker* camera = nullptr;
  if (vision && vision->anyCamera(opt.camera)) {
    try {
      auto tracker = vision->makeCameraTracker(opt.camera, session->engine());
      camera = tracker.get();
      session->engine().setTracker(std::move(tracker));
    } catch (const std::exception& e) {
      err << "error: " << e.what() << '\n';
      return kBadInput;
    }
  }
  if (!session->startTrace(err)) return kBadInput;
  const long more = *frames >= 0 ? *frames : (session->scenario() ? 0 : camera ? -1 : 60);
  int status = session->play(camera ? 0 : more, err);
#ifdef __EMSCRIPTEN__
  // The page's camera gives a picture per browser frame: the run goes on in
  // the browser's frame loop, which it must not hold up.
  if (camera && opt.camera.camera >= 0 && status == kOk)
    return runInPageLoop(std::move(session), static_cast<platform::vision::CameraTracker&>(*camera), more, out,
                         err);  // one piece there: the type is at hand
#endif
  for (long i = 0; camera && status == kOk && (more < 0 || i < more) && !session->traceFailed(); ++i) {
    if (vision->cameraEnded(*camera)) break;
    session->engine().step();
  }
  status = session->finish(status, err);
  session->printSummary(out);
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
  run->add_flag("--verbose", opt->verbose,
                "Also print info lines and what the sound and graphics libraries say")
      ->excludes("--quiet");
  run->add_option("--audio", opt->audio, "Sound output: null (silent, game-time clock) or openal (real sound, frames "
                                         "paced to the wall clock)")
      ->check(CLI::IsMember({"null", "openal"}))
      ->capture_default_str();
  if (const VisionModule* vision = visionModule()) vision->addCameraOptions(*run, opt->camera);
  return {run, [opt](std::ostream& out, std::ostream& err) { return runHeadless(*opt, out, err); }};
}

}  // namespace arbook
