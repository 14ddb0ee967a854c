#pragma once
// What `run` and `play` share: checking the options, reading the content
// folder and the scenario, the trace and the printed account, the sound
// output, opening the first scene, playing the scenario and the closing
// summary line.
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>

#include "platform/core/content.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/headless/trace.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook {

struct SessionOptions {
  std::string content;
  std::string scene;
  std::string scenario;
  std::string trace;
  std::string fps = "60";  // checked by hand, as --frames is
  bool quiet = false;
  bool verbose = false;  // info lines and the libraries' own chatter on standard error too
  std::string audio = "null";
};

// A --frames value, 0 to kMostFrames, or nothing when the text is not one;
// an empty text gives -1 (not given).
std::optional<long> frameCount(const std::string& text);
inline constexpr long kMostFrames = 2147483647;  // a run of more frames than an int holds is a mistake
// A --fps value, 1 to 1000, or nothing when the text is not one.
std::optional<float> frameRate(const std::string& text);

class Session {
 public:
  // Checks the options, reads the content and the scenario and sets up the
  // engine, its trace and account. On bad input writes the one-line error to
  // `err` and gives null.
  static std::unique_ptr<Session> create(const SessionOptions& opt, std::ostream& out, std::ostream& err);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  platform::Engine& engine() { return engine_; }
  const platform::Scenario* scenario() const { return scenario_ ? &*scenario_ : nullptr; }
  // Whether the chosen sound output is a real device (its clock is the wall clock).
  bool realSound() const { return realSound_; }
  // Keeps the frames to the wall clock from now on (called again, after a
  // pause, from that moment on).
  void paceToWallClock();

  // Opens the sound output (realSound() tells which it is from then on) and
  // the first scene; false after writing the error to `err`. The trace
  // file is not touched yet, nor is anything printed: the records and the
  // printed lines wait in memory until startTrace().
  bool openScene(std::ostream& err);
  // Opens the trace file (replacing an old one) and prints the lines held so
  // far, once everything the run needs has opened; false after writing the
  // error to `err` (and nothing else).
  bool startTrace(std::ostream& err);
  // Plays the scenario (if any), then `frames` more frames; gives the exit status.
  int play(long frames, std::ostream& err);
  // Whether writing the trace has failed (a run stops then).
  bool traceFailed() const { return trace_ && trace_->failed(); }
  // Writes the rest of the trace; gives `status`, or 1 when the trace could
  // not be written in full.
  int finish(int status, std::ostream& err);
  // The closing "done: ..." line.
  void printSummary(std::ostream& out);

 private:
  Session(const SessionOptions& opt, std::shared_ptr<const platform::Content> content, float fps, std::ostream& out);
  class Pacer;
  class FrameClock;

  SessionOptions opt_;
  std::string scene_;
  std::shared_ptr<const platform::Content> content_;
  std::optional<platform::Scenario> scenario_;
  std::ofstream traceFile_;
  platform::Engine engine_;
  std::ostream devnull_{nullptr};
  std::ostream& out_;
  std::stringbuf held_;               // what the account printed before the run started
  std::ostream account_{&held_};      // where the account prints: held_, then out_'s buffer
  std::unique_ptr<platform::TraceWriter> trace_;
  std::unique_ptr<platform::AccountPrinter> accountPrinter_;
  std::unique_ptr<Pacer> pacer_;
  std::unique_ptr<FrameClock> clock_;
  bool realSound_ = false;
};

}  // namespace arbook
