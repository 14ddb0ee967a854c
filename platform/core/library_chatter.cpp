/*
 * Points standard error at /dev/null while a guard lives and puts the real one back afterwards,
 * unless the process-wide flag is set when the guard is made.
 */
#include "platform/core/library_chatter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace platform {

namespace {
std::atomic<bool> shown{false};
}

void showLibraryChatter(bool on) { shown = on; }
bool libraryChatterShown() { return shown; }

LibraryChatterGuard::LibraryChatterGuard() {
  if (shown) return;
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (sink < 0) return;
  std::fflush(stderr);
  // The copy gets a number of 3 or above, clear of the standard streams.
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0 && ::dup2(sink, STDERR_FILENO) < 0) {
    ::close(saved_);
    saved_ = -1;
  }
  ::close(sink);
}

LibraryChatterGuard::~LibraryChatterGuard() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
}

}  // namespace platform
