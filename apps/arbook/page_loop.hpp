#pragma once
// The web build's `run --camera`: the frames of a run from the page's camera
// are stepped by the browser's frame loop (one per animation frame), never
// holding it up, and the page hears the exit status when the run is done.
// Also, in the page, a scene load waits for its book's content to arrive.
#include <memory>
#include <ostream>

#include "apps/arbook/session.hpp"
#include "platform/backends/vision/camera_tracker.hpp"

namespace arbook {

// Takes the session over and returns at once (the page's callMain returns);
// the run steps `frames` more frames (all of them while negative) in the
// browser's frame loop, then finishes the trace, prints the summary and
// calls the page's Module.onRunDone(status). `out` and `err` must outlive it.
int runInPageLoop(std::unique_ptr<Session> session, platform::vision::CameraTracker& camera, long frames,
                  std::ostream& out, std::ostream& err);

}  // namespace arbook
