#include "apps/arbook/page_loop.hpp"

#include <emscripten.h>

#include <filesystem>
#include <string>

#include "apps/arbook/cli.hpp"
#include "platform/backends/web/web_camera.hpp"
#include "platform/runtime/scene_loading.hpp"

// clang-format off
EM_JS(void, arbook_run_pending, (), { Module.runPending = true; });
EM_JS(void, arbook_run_done, (int status), {
  Module.runPending = false;
  if (typeof Module.onRunDone === "function") Module.onRunDone(status);
});
// clang-format on

namespace arbook {

namespace {

// In the page, a book's content is fetched when the book is opened
// (apps/web/site/packs.js): its scene load waits for it. Asked from a load's
// worker thread too, so it runs on the main thread, where the page is.
float arrivalInPage(const std::filesystem::path& sceneFile) {
  const std::string path = sceneFile.string();
  return static_cast<float>(MAIN_THREAD_EM_ASM_DOUBLE(
      {
        const packs = globalThis.arbookPacks;
        return packs ? packs.arrival(UTF8ToString($0)) : 1;
      },
      path.c_str()));
}

// Only where the page has packs (not under node).
const bool arrivalSet = [] {
  if (EM_ASM_INT({ return globalThis.arbookPacks ? 1 : 0; })) platform::setContentArrival(&arrivalInPage);
  return true;
}();

struct PageRun {
  std::unique_ptr<Session> session;
  platform::vision::CameraTracker* camera;
  long frames;  // still to run; negative: until the camera ends
  std::ostream* out;
  std::ostream* err;
};

void tick(void* arg) {
  auto* run = static_cast<PageRun*>(arg);
  Session& session = *run->session;
  if (run->frames != 0 && !run->camera->ended() && !session.traceFailed()) {
    const double start = emscripten_get_now();
    session.engine().step();
    platform::web::reportFrameTime(emscripten_get_now() - start);
    if (run->frames > 0) --run->frames;
    return;
  }
  emscripten_cancel_main_loop();
  const int status = session.finish(kOk, *run->err);
  session.printSummary(*run->out);
  run->out->flush();
  run->err->flush();
  delete run;
  arbook_run_done(status);
}

}  // namespace

int runInPageLoop(std::unique_ptr<Session> session, platform::vision::CameraTracker& camera, long frames,
                  std::ostream& out, std::ostream& err) {
  auto* run = new PageRun{std::move(session), &camera, frames, &out, &err};
  arbook_run_pending();
  // 0: at the browser's own frame rate; false: return now, the loop goes on.
  emscripten_set_main_loop_arg(tick, run, 0, false);
  return kOk;
}

}  // namespace arbook
