#pragma once
// The timed routines of an engine: started on a component, resumed in the
// routine phase of the frame in which their wait is over, ended with their
// component.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/routine.hpp"

namespace platform {

class Component;

// Where a routine that threw is reported (the engine's failure report).
class RoutineFailureSink {
 public:
  virtual void routineFailed(Component& owner, std::string_view routine, const std::exception_ptr& error) = 0;

 protected:
  ~RoutineFailureSink() = default;
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(RoutineFailureSink& failures);
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine's first step at once, at `frame` and game time `time`.
  void start(Component& owner, Routine routine, std::string_view name, std::uint64_t frame, double time);
  void stop(Component& owner);
  // Routines that have not ended.
  std::size_t count() const;
  // Resumes every routine whose wait is over at this frame and time.
  void resumeDue(std::uint64_t frame, double time);
  // Ends the routines of components that have ended.
  void dropEnded();

 private:
  struct Run {
    Routine routine;
    Component* owner = nullptr;
    std::string name;
    std::uint64_t wakeFrame = 0;
    double wakeTime = 0.0;
    bool cancelled = false;
    bool running = false;
  };
  void resume(Run& run, std::uint64_t frame, double time);

  RoutineFailureSink& failures_;
  std::vector<std::unique_ptr<Run>> runs_;
  bool dirty_ = false;
};

}  // namespace platform
