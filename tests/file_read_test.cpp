// Reading files that content or a user names: only ordinary files, and
// never past a limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/content.hpp"
#include "platform/core/file_read.hpp"

namespace fs = std::filesystem;
using platform::FileReadError;

namespace {

std::string messageOf(const fs::path& file, std::uintmax_t limit) {
  try {
    platform::readWholeFile(file, limit);
  } catch (const FileReadError& e) {
    return e.what();
  }
  return "(read)";
}

}  // namespace

TEST(FileRead, OnlyOrdinaryFilesAreRead) {
  const fs::path dir = testing::TempDir() + "file_read_kinds";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero");
  struct Case {
    fs::path file;
    std::string problem;
  };
  // Each of these would block, never end, or is not there: none may hang.
  for (const Case& c : {Case{fifo, "a FIFO, not a file"}, Case{dir / "zero", "a device, not a file"},
                        Case{dir, "a folder, not a file"}, Case{dir / "none", "not found"}}) {
    EXPECT_EQ(platform::notAFileProblem(c.file), c.problem) << c.file;
    EXPECT_EQ(messageOf(c.file, 1 << 20), c.file.string() + ": " + c.problem);
  }
  // A scene file in their place is refused the same way.
  EXPECT_THROW(platform::readJsonFile(fifo), platform::LoadError);
  EXPECT_THROW(platform::readJsonFile(dir / "zero"), platform::LoadError);
}

TEST(FileRead, TheLimitHoldsWhateverSizeTheSystemGives) {
  const fs::path file = testing::TempDir() + "file_read_limit.txt";
  std::ofstream(file) << std::string(1000, 'x');
  EXPECT_EQ(platform::readWholeFile(file, 1000).size(), 1000u);
  EXPECT_EQ(messageOf(file, 999), file.string() + ": more than 999 bytes, the most a file of this kind may hold");
  // /proc gives a size of 0 for files that hold text.
  EXPECT_FALSE(platform::readWholeFile("/proc/self/status", 1 << 20).empty());
  EXPECT_EQ(messageOf("/proc/self/status", 8), "/proc/self/status: more than 8 bytes, the most a file of this kind may hold");
  EXPECT_EQ(platform::byteLimitText(64u << 20), "64 MiB");
  EXPECT_EQ(platform::byteLimitText(512u << 10), "512 KiB");
}
