#pragma once
// Progress of long work on one terminal line that rewrites itself:
//   "scoring pages: 12 of 59, 4.1 a second, 11 s left"
// It shows only on a terminal, and only once the work has taken a second;
// elsewhere (a pipe, a log file, CI) it writes nothing at all.
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

class ProgressLine {
 public:
  // `what` names the work ("scoring pages"); `total` 0 when it is not known.
  ProgressLine(std::string what, std::size_t total, std::FILE* out = stderr);
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` items of `total` finished. Cheap to call often: the line is
  // written at most ten times a second.
  void update(std::size_t done);

  // Takes away the line it wrote (before the work's own output), and stops
  // writing it.
  void clear();

  // The text for `done` items after `seconds`: the line without its
  // terminal controls.
  std::string text(std::size_t done, double seconds) const;

  // Tests and tools may force it on or off for another stream.
  void setShown(bool shown) { shown_ = shown; }

 private:
  std::string what_;
  std::size_t total_;
  std::FILE* out_;
  bool shown_;
  bool written_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace platform
