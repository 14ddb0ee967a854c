/*
 * Opens a path, proves from its mode that it is an ordinary file, and reads it under a byte limit.
 * The whole-file reader goes through the owning descriptor class: open checks and yields the
 * object, repeated reads fill a growing buffer, and the destructor closes the descriptor, also
 * when a limit or read error throws. The path check shares the same mode test but opens nothing,
 * so its answer holds only for the moment it is asked.
 */
#include "platform/core/file_read.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

// Why a file of mode `mode` is not an ordinary file; empty when it is one.
std::string kindProblem(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  return "not an ordinary file";
}

}  // namespace

std::string notAFileProblem(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? "not found" : std::strerror(errno);
  return kindProblem(st.st_mode);
}

RegularFile RegularFile::open(const std::filesystem::path& file) {
  const std::string name = file.string();
  // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Saved at once, since later calls may overwrite errno before the message is built.
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) throw FileReadError(fmt::format("{}: not found", name));
    if (e == ENXIO) throw FileReadError(fmt::format("{}: a device, not a file", name));
    throw FileReadError(fmt::format("{}: cannot open the file: {}", name, std::strerror(e)));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    throw FileReadError(fmt::format("{}: cannot open the file: {}", name, std::strerror(e)));
  }
  if (std::string problem = kindProblem(st.st_mode); !problem.empty()) {
    ::close(fd);
    throw FileReadError(fmt::format("{}: {}", name, problem));
  }
  // An ordinary file: back to blocking reads (which a disk file ignores
  // anyway, but a network file system may not).
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return RegularFile(fd, static_cast<std::uintmax_t>(st.st_size), name);
}

// The source is left with -1, which its destructor skips, so one object closes each descriptor.
RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), name_(std::move(other.name_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    name_ = std::move(other.name_);
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t RegularFile::read(char* into, std::size_t room) {
  for (;;) {
    // A short count is not the end of the file; only 0 is. A read interrupted by a signal before
    // any data arrived is tried again.
    const ssize_t n = ::read(fd_, into, room);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    throw FileReadError(fmt::format("{}: cannot read the file: {}", name_, std::strerror(errno)));
  }
}

std::string byteLimitText(std::uintmax_t bytes) {
  // A larger unit is used only when it divides evenly: 1572864 gives "1536 KiB", and 1536 gives
  // "1536 bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return fmt::format("{} KiB", bytes >> 10);
  return fmt::format("{} bytes", bytes);
}

std::string readWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  RegularFile in = RegularFile::open(file);
  const auto tooLong = [&] {
    return FileReadError(
        fmt::format("{}: more than {}, the most a file of this kind may hold", file.string(), byteLimitText(maxBytes)));
  };
  if (in.sizeHint() > maxBytes) throw tooLong();
  std::string text;
  // One byte past the limit is asked for, to tell a file of exactly the
  // limit from a longer one.
  text.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(std::max<std::uintmax_t>(in.sizeHint(), 4096),
                                                                maxBytes + 1)));
  std::size_t size = 0;
  for (;;) {
    // A full buffer must grow before the next read, because a read with no room returns 0 and
    // would pass for the end. With a limit of 4096 and a size hint of 0, the buffer goes from 4096
    // to 4097 bytes; one more byte read then makes the file too long.
    if (size == text.size()) {
      if (size > maxBytes) throw tooLong();
      text.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(2 * size, maxBytes + 1)));
    }
    const std::size_t n = in.read(text.data() + size, text.size() - size);
    if (n == 0) break;
    size += n;
  }
  if (size > maxBytes) throw tooLong();
  // Drops the unfilled tail of the buffer.
  text.resize(size);
  return text;
}

}  // namespace platform
