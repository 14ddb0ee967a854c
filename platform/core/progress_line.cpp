/*
 * Turns a count of finished items into an average rate and a time left, redrawn in place. update()
 * drops calls that come too early or too close together, then prints what text() builds. clear()
 * erases only if update() has written.
 */
#include "platform/core/progress_line.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cmath>

namespace platform {

namespace {

// Rounds up below a minute, so 0.3 reads "1 s", not "0 s"; from there to the nearest second, so
// 125.4 gives "2 min 05 s".
std::string duration(double seconds) {
  if (seconds < 60) return fmt::format("{:.0f} s", std::ceil(seconds));
  const long s = std::lround(seconds);
  return fmt::format("{} min {:02} s", s / 60, s % 60);
}

}  // namespace

ProgressLine::ProgressLine(std::string what, std::size_t total, std::FILE* out)
    : what_(std::move(what)), total_(total), out_(out), shown_(out && ::isatty(::fileno(out)) == 1) {}

void ProgressLine::clear() {
  if (written_) {
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
  }
  written_ = false;
  shown_ = false;
}

std::string ProgressLine::text(std::size_t done, double seconds) const {
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  std::string line = total_ ? fmt::format("{}: {} of {}", what_, done, total_) : fmt::format("{}: {}", what_, done);
  // Zero items or zero time leaves the rate at 0, which skips the division below.
  if (rate > 0) {
    line += rate >= 10 ? fmt::format(", {:.0f} a second", rate) : fmt::format(", {:.1f} a second", rate);
    // `done < total_` also keeps the unsigned subtraction from wrapping when more items finish
    // than were announced.
    if (total_ && done < total_) line += ", " + duration(static_cast<double>(total_ - done) / rate) + " left";
  }
  return line;
}

void ProgressLine::update(std::size_t done) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  const std::string line = text(done, std::chrono::duration<double>(now - start_).count());
  std::fprintf(out_, "\r\033[K%s", line.c_str());
  std::fflush(out_);
  written_ = true;
}

}  // namespace platform
