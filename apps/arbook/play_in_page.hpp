#pragma once
// `arbook play` in a browser page (the web build): the same window, engine
// and session as on the desktop, but the browser runs the frames, one per
// animation frame, so the page never waits on a loop of ours.
#include <memory>
#include <ostream>
#include <vector>

#include "apps/arbook/session.hpp"
#include "platform/backends/window/frontend.hpp"
#include "platform/backends/window/scenario_recorder.hpp"

namespace arbook {

// Everything a play run holds; destroyed in reverse order (the frontend
// watches the session's engine and draws into the window).
struct PlayRun {
  std::unique_ptr<Session> session;
  std::unique_ptr<platform::window::Window> window;
  std::unique_ptr<platform::window::Frontend> frontend;
  std::unique_ptr<platform::window::ScenarioRecorder> recorder;  // --record, or null
  std::vector<platform::window::Screenshot> shots;
  long frames = -1;  // after the scenario; -1: until the page closes it
  bool fixedSteps = false;
};

// The end of a play run, on the desktop and in a page: screenshots that
// were missed or failed, the recording (null: none), the trace's end and the
// summary line; gives the exit status.
int endPlay(Session& session, platform::window::Frontend& frontend, platform::window::ScenarioRecorder* recorder,
            const std::vector<platform::window::Screenshot>& shots, int status, std::ostream& out, std::ostream& err);

// Plays the scenario (if any), then hands the frames to the browser and
// returns 0 at once, or the exit status when the run has already ended.
// When the run ends later, the page's Module.onPlayEnd(status) is called.
int playInPage(PlayRun run, std::ostream& out, std::ostream& err);

}  // namespace arbook
