#include "apps/arbook/session.hpp"

#include <fmt/format.h>

#include <chrono>
#include <thread>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/cli.hpp"
#include "platform/services/audio.hpp"

namespace arbook {

// With real sound the frames keep to the wall clock, so that game time and
// the sound device's clock run together.
class Session::Pacer : public platform::EngineObserver {
 public:
  explicit Pacer(platform::Engine& engine) : engine_(engine), start_(std::chrono::steady_clock::now()) {
    engine_.addObserver(this);
    offset_ = engine_.time();
  }
  ~Pacer() override { engine_.removeObserver(this); }
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;
  void onFrame(std::uint64_t /*frame*/, double time) override {
    std::this_thread::sleep_until(start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(time - offset_)));
  }

 private:
  platform::Engine& engine_;
  std::chrono::steady_clock::time_point start_;
  double offset_ = 0.0;
};

Session::Session(const SessionOptions& opt, std::shared_ptr<const platform::Content> content, std::ostream& out)
    : opt_(opt), content_(std::move(content)) {
  engine_.setContent(content_);
  engine_.setFixedStep(1.0f / opt.fps);
  account_ = std::make_unique<platform::AccountPrinter>(engine_, opt.quiet ? devnull_ : out);
}

Session::~Session() = default;

std::unique_ptr<Session> Session::create(const SessionOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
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
    err << "error: " << (content->folder() / "catalogue.json").string() << ": no scene named '" << scene << "'\n";
    return nullptr;
  }
  std::unique_ptr<Session> s(new Session(opt, content, out));
  s->scene_ = scene;
  s->scenario_ = std::move(scenario);
  if (!opt.trace.empty()) {
    s->traceFile_.open(opt.trace, std::ios::trunc);
    if (!s->traceFile_) {
      err << "error: " << opt.trace << ": cannot write the trace file\n";
      return nullptr;
    }
    s->trace_ = std::make_unique<platform::TraceWriter>(s->engine_, s->traceFile_);
  }
  s->realSound_ = s->engine_.service<platform::AudioSystem>().useOutput(opt.audio) != "null";
  return s;
}

void Session::paceToWallClock() {
  if (!pacer_) pacer_ = std::make_unique<Pacer>(engine_);
}

bool Session::openScene(std::ostream& err) {
  try {
    engine_.openScene(scene_);
  } catch (const platform::LoadError& e) {
    err << "error: " << e.what() << '\n';
    return false;
  }
  return true;
}

int Session::play(long frames, std::ostream& err) {
  try {
    if (scenario_) scenario_->play(engine_);
    for (long i = 0; i < frames; ++i) engine_.step();
  } catch (const platform::ScenarioFailure& e) {
    err << "scenario failed: " << e.what() << '\n';
    return kExpectationFailed;
  }
  return kOk;
}

void Session::printSummary(std::ostream& out) const {
  int errors = 0;
  for (const auto& entry : const_cast<platform::Engine&>(engine_).log().entries())
    if (entry.level == platform::LogLevel::Error) ++errors;
  out << fmt::format("done: {} frames, {:.3f} s of game time, {} pages found, {} lost, {} failures, {} errors logged\n",
                     engine_.frame(), engine_.time(), account_->pagesFound(), account_->pagesLost(),
                     account_->failures(), errors);
}

}  // namespace arbook
