#pragma once
// Reading a file that content or a user names: only an ordinary file is
// read, never a FIFO, a device or a socket that the path leads to (which
// could block for ever or never end), and never more than a stated limit.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// "FILE: what is wrong": the file cannot be read as an ordinary file.
class FileReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What stands in the way of reading `file` as an ordinary file, links
// followed: empty when it is one, else "not found", "a folder, not a file",
// "a FIFO, not a file", "a device, not a file", "a socket, not a file".
std::string notAFileProblem(const std::filesystem::path& file);

// An ordinary file open for reading. The path is opened without blocking and
// the open descriptor is checked, so a FIFO or device put in place of a file
// is refused before a byte of it is read.
class RegularFile {
 public:
  // Throws FileReadError ("FILE: a FIFO, not a file", "FILE: cannot open
  // the file: REASON").
  static RegularFile open(const std::filesystem::path& file);
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  // The size the system gives, which may be 0 for a file that holds text
  // (under /proc): a hint for the first block, not a promise.
  std::uintmax_t sizeHint() const { return size_; }
  // Reads up to `room` bytes; 0 at the end. Throws FileReadError on a read
  // error.
  std::size_t read(char* into, std::size_t room);
  int descriptor() const { return fd_; }

 private:
  RegularFile(int fd, std::uintmax_t size, std::string name) : fd_(fd), size_(size), name_(std::move(name)) {}
  int fd_ = -1;
  std::uintmax_t size_ = 0;
  std::string name_;
};

// The whole of `file`, at most `maxBytes` of it: a longer file is refused
// with "FILE: more than LIMIT, the most a file of this kind may hold" (the
// count is kept while reading, so a size the system gives wrongly cannot get
// past it). Throws FileReadError.
std::string readWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

// "64 MiB", "512 KiB", "300 bytes": a limit as messages and docs write it.
std::string byteLimitText(std::uintmax_t bytes);

}  // namespace platform
