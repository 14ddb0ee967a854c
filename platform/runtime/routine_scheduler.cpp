#include "platform/runtime/routine_scheduler.hpp"

#include <algorithm>
#include <utility>

#include "platform/core/component.hpp"

namespace platform {

RoutineScheduler::RoutineScheduler(RoutineFailureSink& failures) : failures_(failures) {}
RoutineScheduler::~RoutineScheduler() = default;

void RoutineScheduler::start(Component& owner, Routine routine, std::string_view name, std::uint64_t frame,
                             double time) {
  if (!routine.valid() || owner.ended()) return;
  auto run = std::make_unique<Run>();
  run->routine = std::move(routine);
  run->owner = &owner;
  run->name = name.empty() ? std::string("routine") : std::string(name);
  Run& r = *run;
  runs_.push_back(std::move(run));
  resume(r, frame, time);
}

void RoutineScheduler::resume(Run& run, std::uint64_t frame, double time) {
  run.running = true;
  run.routine.resume();
  run.running = false;
  auto& promise = run.routine.promise();
  if (promise.error) {
    std::exception_ptr error = std::exchange(promise.error, nullptr);
    failures_.routineFailed(*run.owner, run.name, error);
    run.cancelled = true;
    dirty_ = true;
    return;
  }
  if (run.routine.done()) {
    run.cancelled = true;
    dirty_ = true;
    return;
  }
  run.wakeFrame = frame + 1;  // every wait lasts at least until the next frame
  run.wakeTime = promise.wait == Routine::Wait::Seconds ? time + static_cast<double>(promise.seconds) : 0.0;
}

void RoutineScheduler::stop(Component& owner) {
  for (auto& r : runs_)
    if (r->owner == &owner) r->cancelled = true;
  dirty_ = true;
}

std::size_t RoutineScheduler::count() const {
  return static_cast<std::size_t>(std::count_if(runs_.begin(), runs_.end(), [](const auto& r) { return !r->cancelled; }));
}

void RoutineScheduler::resumeDue(std::uint64_t frame, double time) {
  // Waits in seconds compare against game time with a small tolerance, so
  // that rounding in the summed frame times never costs a wait one more frame.
  constexpr double kTimeEpsilon = 1e-6;
  const std::size_t n = runs_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Run& r = *runs_[i];
    if (r.cancelled || frame < r.wakeFrame) continue;
    if (r.routine.promise().wait == Routine::Wait::Seconds && time + kTimeEpsilon < r.wakeTime) continue;
    resume(r, frame, time);
  }
  if (dirty_) {
    std::erase_if(runs_, [](const auto& r) { return r->cancelled && !r->running; });
    dirty_ = false;
  }
}

void RoutineScheduler::dropEnded() {
  // A routine that is running right now (it ended its own component) is only
  // marked; it is dropped once it has suspended.
  std::erase_if(runs_, [](const auto& r) { return r->owner->ended() && !r->running; });
  for (auto& r : runs_)
    if (r->owner->ended()) {
      r->cancelled = true;
      dirty_ = true;
    }
}

}  // namespace platform
