// `arbook play`: the scenes in a desktop window, with the same content,
// scenario and trace handling as `run` (see session.hpp), drawn by the
// window backend (platform/backends/window, docs/window.md).
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/arbook/camera_options.hpp"
#include "apps/arbook/commands.hpp"
#include "apps/arbook/session.hpp"

#ifdef ARBOOK_HAVE_WINDOW
#include "apps/arbook/play_in_page.hpp"
#include "platform/backends/window/frontend.hpp"
#include "platform/services/device.hpp"
#endif

namespace arbook {

namespace {

struct PlayOptions : SessionOptions {
  std::string frames;  // checked as `run` checks it
  std::string size;
  bool fullscreen = false;
  std::vector<std::string> screenshots;
  bool fixedSteps = false;  // --fps was given
  std::string record;       // --record FILE
  CameraOptions camera;
};

#ifdef ARBOOK_HAVE_WINDOW

inline constexpr int kMostWindowSide = 16384;

// Why "WxH" is not a window size, or "" when it is one (then in `w`, `h`).
std::string sizeProblem(const std::string& text, int& w, int& h) {
  char x = 0, rest = 0;
  long long lw = 0, lh = 0;
  if (std::sscanf(text.c_str(), "%lld%c%lld%c", &lw, &x, &lh, &rest) != 3 || (x != 'x' && x != 'X') || lw <= 0 ||
      lh <= 0)
    return fmt::format("expected WIDTHxHEIGHT in pixels (such as 720x1280), found '{}'", platform::textExcerpt(text));
  if (lw > kMostWindowSide || lh > kMostWindowSide)
    return fmt::format("{} is too large: a window is at most {} pixels a side", platform::textExcerpt(text),
                       kMostWindowSide);
  w = static_cast<int>(lw);
  h = static_cast<int>(lh);
  return "";
}

// A word as a POSIX shell reads it back unchanged: as it is when it holds
// only safe characters, else in single quotes.
std::string shellWord(const std::string& word) {
  const bool safe = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_./=:+,", c);
  });
  if (safe) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

int endPlay(Session& session, platform::window::Frontend& frontend, platform::window::ScenarioRecorder* recorder,
            const std::vector<platform::window::Screenshot>& shots, int status, std::ostream& out, std::ostream& err) {
  namespace win = platform::window;
  const platform::Engine& engine = session.engine();
  for (const win::Screenshot& s : shots)
    if (s.frame > engine.frame())
      err << "error: " << s.file.string() << ": frame " << s.frame << " was never reached (the run ended at frame "
          << engine.frame() << ")\n";
  for (const std::string& e : frontend.screenshotErrors()) err << "error: " << e << '\n';
  const bool shotsMissing =
      !frontend.screenshotErrors().empty() ||
      std::any_of(shots.begin(), shots.end(), [&](const win::Screenshot& s) { return s.frame > engine.frame(); });
  if (status == kOk && shotsMissing) status = kBadInput;
  if (recorder) {
    // Written also when the window was closed: what was done up to there.
    frontend.setRecorder(nullptr);
    std::string problem;
    if (!recorder->finish(engine.frame(), problem)) {
      err << "error: --record: " << problem << '\n';
      if (status == kOk) status = kExpectationFailed;
    }
  }
  status = session.finish(status, err);
  session.printSummary(out);
  return status;
}

namespace {

int playInWindow(const PlayOptions& opt, std::ostream& out, std::ostream& err) {
  namespace win = platform::window;
  const std::optional<long> frames = frameCount(opt.frames);
  if (!frames) {
    err << "error: --frames: '" << platform::textExcerpt(opt.frames) << "' is not a whole number from 0 to "
        << kMostFrames << '\n';
    return kBadInput;
  }
  win::WindowOptions wopt;
  if (!opt.size.empty()) {
    if (const std::string problem = sizeProblem(opt.size, wopt.width, wopt.height); !problem.empty()) {
      err << "error: --size: " << problem << '\n';
      return kBadInput;
    }
  }
  wopt.fullscreen = opt.fullscreen;
  std::vector<win::Screenshot> shots;
  for (const std::string& s : opt.screenshots) {
    const auto colon = s.find(':');
    win::Screenshot shot;
    std::size_t used = 0;
    bool ok = colon != std::string::npos && colon > 0 && colon + 1 < s.size();
    try {
      if (ok) shot.frame = std::stoull(s.substr(0, colon), &used);
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok || used != colon) {
      err << "error: --screenshot: expected FRAME:FILE (such as 30:menu.png), found '" << s << "'\n";
      return kBadInput;
    }
    shot.file = s.substr(colon + 1);
    if (const std::string problem = win::outputFileProblem(shot.file); !problem.empty()) {
      err << "error: --screenshot: " << s << ": " << problem << '\n';
      return kBadInput;
    }
    shots.push_back(shot);
  }

  if (!opt.record.empty())
    if (const std::string problem = win::outputFileProblem(opt.record); !problem.empty()) {
      err << "error: --record: " << problem << '\n';
      return kBadInput;
    }

  // Before the sound output opens, whose warning would come first.
  try {
    win::Window::checkDisplay();
  } catch (const win::WindowError& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  std::unique_ptr<Session> session = Session::create(opt, out, err);
  if (!session) return kBadInput;
  platform::Engine& engine = session->engine();
  std::unique_ptr<win::Window> window;
  try {
    window = std::make_unique<win::Window>(wopt);
  } catch (const win::WindowError& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  // A camera, video or picture folder opens before the scene does.
  if (opt.camera.any()) {
    try {
      openCameraSource(opt.camera, engine);
    } catch (const std::exception& e) {
      err << "error: " << e.what() << '\n';
      return kBadInput;
    }
  }
  if (!session->openScene(err)) return kBadInput;
  // With a camera the pages are found in its pictures, which are drawn
  // behind the scene through the camera's intrinsics.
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
  std::unique_ptr<win::Frontend> frontend;
  try {
    frontend = std::make_unique<win::Frontend>(engine, *window, engine.content()->folder());
    frontend->prepare();
  } catch (const std::exception& e) {  // AssetError, WindowError
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  // The default window is phone-shaped, and so the scenes stay: made
  // another shape by hand, it shows them between bars.
  if (opt.size.empty() && !opt.fullscreen) frontend->setScreenShape(glm::vec2(window->size()));
  if (!session->startTrace(err)) return kBadInput;
  for (const win::Screenshot& s : shots) frontend->addScreenshot(s);
  std::unique_ptr<win::ScenarioRecorder> recorder;
  if (!opt.record.empty()) {
    try {
      recorder = std::make_unique<win::ScenarioRecorder>(
          opt.record, fmt::format("What was done in arbook play, frame by frame. Replay it with\n"
                                  "  arbook run --content {} --scene {} --scenario {}",
                                  shellWord(engine.content()->folder().string()),
                                  shellWord(engine.sceneName()), shellWord(opt.record)));
    } catch (const std::exception& e) {
      err << "error: --record: " << e.what() << '\n';
      return kBadInput;
    }
    frontend->setRecorder(recorder.get());
  }
  if (camera) {
    frontend->setCamera(&camera->frame(), &camera->intrinsics());
    // Filled in place every frame the overlay shows: nothing allocated once both lists have their room.
    frontend->setPageRows([camera, status = std::vector<platform::vision::PageStatus>()](
                              std::vector<win::PageRow>& rows) mutable {
      camera->status(status);
      rows.resize(status.size());
      for (std::size_t i = 0; i < status.size(); ++i) {
        const platform::vision::PageStatus& s = status[i];
        win::PageRow& r = rows[i];
        r.page = s.page;
        r.tracked = s.tracked;
        r.quality = s.quality;
        r.corners = s.corners;
        r.pointCount = std::min(s.pointCount, win::PageRow::kMostPoints);
        std::copy_n(s.points.begin(), r.pointCount, r.points.begin());
      }
    });
  }

  // The game clock: fixed steps with --fps (repeatable runs and screenshots),
  // else the wall clock at the device settings' frame rate. A recording
  // keeps that rate's fixed step and waits for the wall clock between
  // frames, so its replay needs no frame lengths of its own.
  const bool fixed = opt.fixedSteps || recorder;
  auto targetStep = [&] {
    const int rate = engine.service<platform::DeviceSettings>().targetFrameRate();
    return 1.0f / static_cast<float>(rate > 0 ? std::min(rate, 240) : 60);
  };
  if (!opt.fixedSteps) {
    engine.setFixedStep(targetStep());
    session->paceToWallClock();
    // A pause holds the frame it falls in; the wall clock goes on from where
    // it ends, so game time does not jump over it.
    frontend->controls().setResumed([s = session.get()] { s->paceToWallClock(); });
  }

#ifdef __EMSCRIPTEN__
  // In a page the browser runs the frames (play_in_page.cpp); this returns at once.
  return playInPage({std::move(session), std::move(window), std::move(frontend), std::move(recorder), std::move(shots),
                     *frames, fixed},
                    out, err);
#endif
  int status = kOk;
  try {
    frontend->setScripted(session->scenario() != nullptr);
    status = session->play(0, err);
    frontend->setScripted(false);
    auto last = std::chrono::steady_clock::now();
    for (long n = 0; status == kOk && !session->traceFailed() && (*frames < 0 || n < *frames) && !frontend->closeRequested(); ++n) {
      if (fixed) {
        engine.step();
        continue;
      }
      const auto now = std::chrono::steady_clock::now();
      const float wall = std::chrono::duration<float>(now - last).count();
      last = now;
      const auto held = frontend->controls().heldFor();
      engine.step(std::clamp(wall, targetStep(), 0.25f));
      if (frontend->controls().heldFor() != held) last = std::chrono::steady_clock::now();
    }
    if (!frontend->closeRequested()) frontend->finish();
  } catch (const win::WindowClosed&) {
    // The user closed the window during the scenario: stop there.
  }
  return endPlay(*session, *frontend, recorder.get(), shots, status, out, err);
}

#else

// Has the same signature as the real one, so addPlayCommand is the same in both builds and the
// refusal comes only after the options have parsed.
int playInWindow(const PlayOptions&, std::ostream&, std::ostream& err) {
  err << "error: this arbook was built without the window (SDL2, libepoxy, Dear ImGui, tinygltf or OpenCV missing)\n";
  return kBadInput;
}

#endif

}  // namespace

Command addPlayCommand(CLI::App& app) {
  auto opt = std::make_shared<PlayOptions>();
  opt->content = defaultContent();
  opt->audio = "openal";
  CLI::App* play = app.add_subcommand("play", "Show the scenes in a window, with the camera picture, UI and input");
  play->add_option("--content", opt->content, "Content folder with catalogue.json")->capture_default_str();
  play->add_option("--scene", opt->scene, "Scene to start (default: the catalogue's start scene)");
  play->add_option("--scenario", opt->scenario, "Scenario script to play in the window");
  play->add_option("--frames", opt->frames, "Frames to run after the scenario, then close (default: until closed)");
  play->add_option("--trace", opt->trace, "Write a JSON Lines trace to this file");
  play->add_flag("--quiet", opt->quiet, "Print only the summary line");
  play->add_flag("--verbose", opt->verbose,
                "Also print info lines and what the sound and graphics libraries say")
      ->excludes("--quiet");
  play->add_option("--audio", opt->audio, "Sound output: openal (real sound) or null (silent)")
      ->check(CLI::IsMember({"null", "openal"}))
      ->capture_default_str();
  play->add_option("--size", opt->size, "Window size WIDTHxHEIGHT in pixels (default: phone-shaped, 540x960 or "
                                        "as much of it as 90 % of the screen holds; turned to the orientation "
                                        "setting)");
  play->add_flag("--fullscreen", opt->fullscreen, "Fill the screen");
  play->add_option("--screenshot", opt->screenshots, "FRAME:FILE: write a PNG of the window after that frame")
      ->take_all();
  play->add_option("--record", opt->record,
                   "Write what is done in the window (clicks, presses, drags, touches, keys, scene switches, "
                   "frame by frame) to this file as a scenario that run and play replay to the same trace");
  addCameraOptions(*play, opt->camera);
  CLI::Option* fps = play->add_option("--fps", opt->fps, "Fixed frame rate, 1 to 1000: each frame advances the game "
                                                        "clock by 1/N s, however long it takes (repeatable runs); "
                                                        "default: the wall clock");
  return {play, [opt, fps](std::ostream& out, std::ostream& err) {
            opt->fixedSteps = fps->count() > 0;
            opt->camera.realTime = !opt->fixedSteps;  // a window on the wall clock never waits for detection
            return playInWindow(*opt, out, err);
          }};
}

}  // namespace arbook
