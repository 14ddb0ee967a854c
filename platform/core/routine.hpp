#pragma once
// Timed routines as C++20 coroutines.
//
//   platform::Routine blink(SceneObject& o) {
//     o.setActive(true);
//     co_await platform::waitSeconds(1.0f);   // game time
//     o.setActive(false);
//     co_await platform::nextFrame();
//   }
//   component.startRoutine(blink(obj), "blink");
//
// A routine is started on a component; its first step runs inside the start
// call, later steps in the engine's routine phase of the frame in which their
// wait is over. An exception ends the routine and is reported to the log.
#include <coroutine>
#include <exception>
#include <utility>

namespace platform {

class Routine {
 public:
  enum class Wait { None, NextFrame, Seconds };

  struct promise_type {
    Wait wait = Wait::None;
    float seconds = 0.0f;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  promise_type& promise() const { return handle_.promise(); }
  // Runs the routine up to its next wait (or its end). Errors are stored in
  // the promise, not thrown.
  void resume() {
    handle_.promise().wait = Wait::None;
    handle_.resume();
  }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct NextFrameAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = Routine::Wait::NextFrame; }
  void await_resume() const noexcept {}
};

struct SecondsAwaiter {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = Routine::Wait::Seconds;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};

// Suspends until the routine phase of the next frame.
inline NextFrameAwaiter nextFrame() { return {}; }
// Suspends for `seconds` of game time, counted from now.
inline SecondsAwaiter waitSeconds(float seconds) { return {seconds}; }

}  // namespace platform
