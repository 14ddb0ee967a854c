#include "apps/arbook/session.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/cli.hpp"
#include "apps/arbook/book_scenes.hpp"
#include "platform/core/library_chatter.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/services/audio.hpp"

namespace arbook {

namespace {

// The whole text has to be the number. from_chars skips no spaces and takes no plus sign, and the
// p != end test turns down a tail, so "12x" and an empty text both give nothing. A number too
// large for a long comes back as an error in ec.
std::optional<long> wholeNumber(const std::string& text, long most) {
  long v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || v < 0 || v > most) return std::nullopt;
  return v;
}

// Why the trace cannot be written to `path`, checked before the run starts
// so that nothing is replaced yet; empty when it can.
std::string traceProblem(const std::filesystem::path& path, const std::string& scenario) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // equivalent compares the files and not the spelling, so a link to the scenario is caught as
  // well. For a trace that does not exist yet it gives false without throwing, and the checks
  // below go on.
  if (!scenario.empty() && fs::equivalent(path, scenario, ec)) return "is the scenario file itself";
  if (fs::is_directory(path, ec)) return "is a folder";
  if (fs::exists(path, ec)) return ::access(path.c_str(), W_OK) == 0 ? "" : "cannot be written";
  // A bare name such as "run.trace" has no parent path, and an empty path is no directory, so the
  // current folder is tested instead.
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::is_directory(parent, ec)) return "is in a folder that does not exist";
  return ::access(parent.c_str(), W_OK) == 0 ? "" : "cannot be made in its folder";
}

}  // namespace

std::optional<long> frameCount(const std::string& text) {
  if (text.empty()) return -1;
  return wholeNumber(text, kMostFrames);
}

std::optional<float> frameRate(const std::string& text) {
  float v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  // from_chars also reads "nan", which both range comparisons would let through; isfinite stops
  // it.
  if (ec != std::errc() || p != end || !std::isfinite(v) || v < 1.0f || v > 1000.0f) return std::nullopt;
  return v;
}

// With real sound the frames keep to the wall clock, so that game time and
// the sound device's clock run together.
class Session::Pacer : public platform::EngineObserver {
 public:
  explicit Pacer(platform::Engine& engine) : engine_(engine), offset_(engine.time()) { engine_.addObserver(this); }
  ~Pacer() override { engine_.removeObserver(this); }
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;
  void rebase() {
    start_ = std::chrono::steady_clock::now();
    offset_ = engine_.time();
  }
  void onFrame(std::uint64_t /*frame*/, double time) override {
    std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(time - offset_)));
  }

 private:
  platform::Engine& engine_;
  double offset_ = 0.0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The wall time the frames take: from the first frame on, for the closing
// line's frame rate and worst frame.
class Session::FrameClock : public platform::EngineObserver {
 public:
  explicit FrameClock(platform::Engine& engine) : engine_(engine) { engine_.addObserver(this); }
  ~FrameClock() override { engine_.removeObserver(this); }
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;
  void onFrame(std::uint64_t /*frame*/, double /*time*/) override {
    const auto now = std::chrono::steady_clock::now();
    if (frames_ > 0) worst_ = std::max(worst_, now - last_);
    if (frames_++ == 0) first_ = now;
    last_ = now;
  }
  // "; 5230 frames a second of wall time, worst frame 1.84 ms", or "" before two frames.
  std::string text() const {
    if (frames_ < 2) return "";
    const double seconds = std::chrono::duration<double>(last_ - first_).count();
    return fmt::format("; {:.0f} frames a second of wall time, worst frame {:.2f} ms",
                       seconds > 0 ? static_cast<double>(frames_ - 1) / seconds : 0.0,
                       std::chrono::duration<double, std::milli>(worst_).count());
  }

 private:
  platform::Engine& engine_;
  std::uint64_t frames_ = 0;
  std::chrono::steady_clock::time_point first_, last_;
  std::chrono::steady_clock::duration worst_{};
};

Session::Session(const SessionOptions& opt, std::shared_ptr<const platform::Content> content, float fps,
                 std::ostream& out)
    : opt_(opt), content_(std::move(content)), out_(opt.quiet ? devnull_ : out) {
  engine_.setContent(content_);
  engine_.setFixedStep(1.0f / fps);
  // Warnings and errors reach the terminal; info lines only when asked for
  // (they are in the trace either way).
  engine_.log().setConsoleLevel(opt.verbose ? platform::LogLevel::Info : platform::LogLevel::Warning);
  platform::showLibraryChatter(opt.verbose);
  // The trace file is opened (and an old one replaced) only once the scene
  // and everything else the run needs have opened; until then the records
  // wait in memory.
  if (!opt.trace.empty()) trace_ = std::make_unique<platform::TraceWriter>(engine_);
  accountPrinter_ = std::make_unique<platform::AccountPrinter>(engine_, account_);
  clock_ = std::make_unique<FrameClock>(engine_);
}

// Defined here because Pacer is complete only in this file. Members are destroyed in reverse
// order, so the pacer, which unregisters itself from engine_, goes while the engine still exists.
Session::~Session() = default;

std::unique_ptr<Session> Session::create(const SessionOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
  const std::optional<float> fps = frameRate(opt.fps);
  if (!fps) {
    err << "error: --fps: '" << platform::textExcerpt(opt.fps) << "' is not a number from 1 to 1000\n";
    return nullptr;
  }
  std::shared_ptr<const platform::Content> content;
  std::optional<platform::Scenario> scenario;
  try {
    content = std::make_shared<const platform::Content>(platform::Content::load(opt.content));
    if (!opt.scenario.empty()) scenario = platform::Scenario::load(opt.scenario);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return nullptr;
  }
  const std::string scene = opt.scene.empty() ? content->startScene() : opt.scene;
  if (!content->hasScene(scene)) {
    err << "error: " << unknownScene(*content, scene) << '\n';
    return nullptr;
  }
  if (!opt.trace.empty()) {
    if (const std::string problem = traceProblem(opt.trace, opt.scenario); !problem.empty()) {
      err << "error: --trace: " << opt.trace << " " << problem << '\n';
      return nullptr;
    }
  }
  std::unique_ptr<Session> s(new Session(opt, content, *fps, out));
  s->scene_ = scene;
  s->scenario_ = std::move(scenario);
  return s;
}

void Session::paceToWallClock() {
  if (pacer_)
    pacer_->rebase();  // after a pause: the clock goes on from here, nothing to catch up
  else
    pacer_ = std::make_unique<Pacer>(engine_);
}

bool Session::openScene(std::ostream& err) {
  // The sound output too: a device that does not open warns only once the
  // sources before it have opened.
  realSound_ = engine_.service<platform::AudioSystem>().useOutput(opt_.audio) != "null";
  try {
    engine_.openScene(scene_);
  } catch (const platform::LoadError& e) {
    err << "error: " << e.what() << '\n';
    return false;
  }
  return true;
}

bool Session::startTrace(std::ostream& err) {
  if (trace_) {
    // Unbuffered: each write is one whole run of lines.
    traceFile_.rdbuf()->pubsetbuf(nullptr, 0);
    traceFile_.open(opt_.trace, std::ios::binary | std::ios::trunc);
    if (!traceFile_ || !trace_->attach(traceFile_)) {
      err << "error: --trace: " << opt_.trace << ": cannot write the trace (" << std::strerror(errno) << ")\n";
      return false;
    }
  }
  if (account_.rdbuf() == &held_) {
    out_ << held_.str();
    account_.rdbuf(out_.rdbuf());
  }
  return true;
}

int Session::play(long frames, std::ostream& err) {
  try {
    if (scenario_) scenario_->play(engine_);
    // The trace is tested before each step, so one that failed during the scenario adds no frames.
    // A negative count steps none either. The status is still kOk then; reporting the trace is
    // left to finish.
    for (long i = 0; i < frames && !traceFailed(); ++i) engine_.step();
  } catch (const platform::ScenarioFailure& e) {
    err << "scenario failed: " << e.what() << '\n';
    return kExpectationFailed;
  }
  return kOk;
}

int Session::finish(int status, std::ostream& err) {
  // A camera closes here, before the closing line: a video it recorded is
  // put in place, and a failure to do so is counted among the errors.
  const int errors = engine_.log().levelCount(platform::LogLevel::Error);
  engine_.setTracker(std::make_unique<platform::ScriptedTracker>());
  if (status == kOk && engine_.log().levelCount(platform::LogLevel::Error) > errors) status = kExpectationFailed;
  if (trace_ && !trace_->flush()) {
    err << "error: --trace: " << opt_.trace << ": the trace could not be written in full (" << std::strerror(errno)
        << ")\n";
    return kExpectationFailed;
  }
  return status;
}

void Session::printSummary(std::ostream& out) {
  const int errors = engine_.log().levelCount(platform::LogLevel::Error);
  out << fmt::format("done: {} frames, {:.3f} s of game time, {} pages found, {} lost, {} failures, {} errors logged{}\n",
                     engine_.frame(), engine_.time(), accountPrinter_->pagesFound(), accountPrinter_->pagesLost(),
                     accountPrinter_->failures(), errors, clock_->text());
}

}  // namespace arbook
