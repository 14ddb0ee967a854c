#include "apps/arbook/play_in_page.hpp"

#include <emscripten.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>

#include "apps/arbook/cli.hpp"
#include "platform/services/device.hpp"

namespace arbook {

namespace {

struct Running {
  PlayRun run;
  std::ostream* out;
  std::ostream* err;
  long done = 0;  // frames run after the scenario
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  double firstDrawnAt = -1.0;  // the page's clock (ms from its opening) when the first frame was drawn
  double frameSeconds = 0.0;   // the frames' own time, from the tenth on
  long timed = 0;
};

Running* running = nullptr;

EM_JS(void, tellPlayEnded, (int status), {
  if (Module.onPlayEnd) Module.onPlayEnd(status);
});
int lastStatus = -1;  // the last run's exit status, -1 while none has ended

void stop(int status) {
  emscripten_cancel_main_loop();
  Running* r = running;
  running = nullptr;
  PlayRun& run = r->run;
  try {
    if (!run.frontend->closeRequested()) run.frontend->finish();
  } catch (const platform::window::WindowClosed&) {
  }
  lastStatus = endPlay(*run.session, *run.frontend, run.recorder.get(), run.shots, status, *r->out, *r->err);
  delete r;
  tellPlayEnded(lastStatus);
}

float targetStep(platform::Engine& engine) {
  const int rate = engine.service<platform::DeviceSettings>().targetFrameRate();
  return 1.0f / static_cast<float>(rate > 0 ? std::min(rate, 240) : 60);
}

// One animation frame: one engine frame, which draws the one before.
void frame(void*) {
  Running& r = *running;
  PlayRun& run = r.run;
  platform::Engine& engine = run.session->engine();
  if (run.session->traceFailed() || (run.frames >= 0 && r.done >= run.frames) || run.frontend->closeRequested()) {
    stop(kOk);
    return;
  }
  try {
    const auto start = std::chrono::steady_clock::now();
    if (run.fixedSteps) {
      engine.step();
    } else {
      const float wall = std::chrono::duration<float>(start - r.last).count();
      r.last = start;
      const auto held = run.frontend->controls().heldFor();
      engine.step(std::clamp(wall, targetStep(engine), 0.25f));
      if (run.frontend->controls().heldFor() != held) r.last = std::chrono::steady_clock::now();
    }
    // The second frame draws the first (each frame draws the one before).
    if (++r.done == 2) r.firstDrawnAt = emscripten_get_now();
    if (r.done > 10) {
      r.frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ++r.timed;
    }
  } catch (const platform::window::WindowClosed&) {
    stop(kOk);
  } catch (const std::exception& e) {
    *r.err << "error: " << e.what() << '\n';
    stop(1);
  }
}

}  // namespace

int playInPage(PlayRun run, std::ostream& out, std::ostream& err) {
  if (running) {
    err << "error: a play run is already going in this page\n";
    return kBadInput;
  }
  // The page's canvas is the phone's screen itself, whichever way it is
  // held: the scenes take its shape, with no bars about them.
  run.frontend->setScreenShape(glm::vec2(0.0f));
  int status = kOk;
  try {
    // A scenario plays at once, frame after frame, before the page shows.
    run.frontend->setScripted(run.session->scenario() != nullptr);
    status = run.session->play(0, err);
    run.frontend->setScripted(false);
  } catch (const platform::window::WindowClosed&) {
  }
  if (status != kOk || run.frames == 0 || run.session->traceFailed())
    return endPlay(*run.session, *run.frontend, run.recorder.get(), run.shots, status, out, err);
  lastStatus = -1;
  running = new Running{std::move(run), &out, &err};
  emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
  return kOk;
}

}  // namespace arbook

// What the page's tests and figures look at, as JSON: the frame, the open
// scene, the canvas's size, the buttons drawn (in canvas pixels, origin top
// left), the touches the engine has this frame, when the first frame was
// drawn (ms from the page's opening) and a frame's own time on average (ms).
extern "C" EMSCRIPTEN_KEEPALIVE const char* arbook_page_state() {
  static std::string text;
  nlohmann::json state;
  state["running"] = arbook::running != nullptr;
  state["status"] = arbook::lastStatus;
  if (arbook::running) {
    arbook::PlayRun& run = arbook::running->run;
    const platform::Engine& engine = run.session->engine();
    state["frame"] = engine.frame();
    state["scene"] = engine.sceneName();
    const glm::ivec2 size = run.window->size();
    state["width"] = size.x;
    state["height"] = size.y;
    nlohmann::json buttons = nlohmann::json::array();
    for (const platform::window::UiItem& item : run.frontend->layout().items()) {
      if (!item.button) continue;
      buttons.push_back({{"path", item.object->path()},
                         {"x", item.rect.x},
                         {"y", item.rect.y},
                         {"width", item.rect.z},
                         {"height", item.rect.w}});
    }
    state["buttons"] = std::move(buttons);
    nlohmann::json touches = nlohmann::json::array();
    for (const platform::Touch& t : engine.input().touches)
      touches.push_back({{"id", t.id}, {"phase", static_cast<int>(t.phase)}});
    state["touches"] = std::move(touches);
    state["firstDrawnMs"] = arbook::running->firstDrawnAt;
    state["frameMs"] = arbook::running->timed ? 1000.0 * arbook::running->frameSeconds / arbook::running->timed : 0.0;
  }
  text = state.dump();
  return text.c_str();
}
