// The `arbook` program as built: which shared libraries each command loads.
// The commands that run scenes from scripts start without OpenCV, SDL2 or
// cairo, whose code is in two modules beside the program that it opens only
// for the commands that need them (apps/arbook/modules.hpp). The dynamic
// loader says what it loaded (LD_DEBUG=libs), so the test reads the truth of
// a real start, not the program's own account of it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.hpp"

extern char** environ;

namespace {

#ifdef ARBOOK_PROGRAM

namespace fs = std::filesystem;
using enginetest::ScratchFolder;

struct Start {
  int status = -1;
  std::string err;                 // what the program wrote to stderr, the loader's lines left out
  std::set<std::string> loaded;    // file names of the objects the loader initialised
};

// Runs `program args...` with LD_DEBUG=libs, its output thrown away.
Start start(const fs::path& program, std::vector<std::string> args, const fs::path& scratch) {
  const fs::path errFile = scratch / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  args.insert(args.begin(), program.string());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env{"LD_DEBUG=libs"};
  for (char** e = environ; *e; ++e)
    if (!std::string_view(*e).starts_with("LD_DEBUG")) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  Start result;
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errFile);
  const std::string init = "calling init: ";
  for (std::string line; std::getline(in, line);) {
    // The loader's lines start "PID:\t", the number right-aligned.
    const auto colon = line.find(":\t");
    const auto digits = line.find_first_not_of(' ');
    if (colon == std::string::npos || digits == colon || line.find_first_not_of("0123456789", digits) != colon) {
      result.err += line + '\n';
    } else if (const auto at = line.find(init); at != std::string::npos) {
      result.loaded.insert(fs::path(line.substr(at + init.size())).filename().string());
    }
  }
  return result;
}

bool anyStartsWith(const std::set<std::string>& names, std::string_view prefix) {
  for (const std::string& n : names)
    if (n.starts_with(prefix)) return true;
  return false;
}

struct Command {
  std::vector<std::string> args;
  int status;
  bool vision;  // opens arbook-vision.so, and so OpenCV
  bool window;  // opens arbook-window.so, and so SDL2
};

TEST(ProgramStart, EachCommandLoadsOnlyTheModulesItUses) {
  const std::string content = ARBOOK_SOURCE_DIR "/content";
  const Command commands[] = {
      {{"--version"}, 0, false, false},
      {{"run", "--content", content, "--scene", "Intro", "--quiet"}, 0, false, false},
      {{"run", "--content", content, "--scene", "Narration", "--scenario",
        content + "/scenarios/audio-narration.scenario", "--quiet"},
       0, false, false},
      // A bad value is told without them.
      {{"run", "--audio", "nosuch"}, 2, false, false},
      // A camera option needs the page tracker.
      {{"run", "--content", content, "--scene", "Narration", "--synthetic", "--frames", "2", "--quiet"}, 0, true, false},
      {{"check", "--content", content, "--scene", "Narration"}, 0, true, false},
      // The window module opens whole, every symbol found, even for its help.
      {{"play", "--help"}, 0, true, true},
      // Help and mistakes name every command and option, the modules' too.
      {{"--help"}, 0, true, true},
      {{"runn"}, 2, true, true},
  };
  ScratchFolder scratch;
  for (const Command& c : commands) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE("arbook" + line);
    const Start s = start(ARBOOK_PROGRAM, c.args, scratch.path());
    EXPECT_EQ(s.status, c.status) << s.err;
    ASSERT_TRUE(anyStartsWith(s.loaded, "libstdc++")) << "no loader lines read";
    EXPECT_EQ(s.loaded.count("arbook-vision.so"), c.vision ? 1u : 0u);
    EXPECT_EQ(anyStartsWith(s.loaded, "libopencv_"), c.vision);
    EXPECT_EQ(anyStartsWith(s.loaded, "libcairo"), c.vision);
    EXPECT_EQ(s.loaded.count("arbook-window.so"), c.window ? 1u : 0u);
    EXPECT_EQ(anyStartsWith(s.loaded, "libSDL2"), c.window);
  }
}

// The modules are found beside the program's real path: a link to it
// elsewhere finds them, a copy of it alone says which module it misses.
TEST(ProgramStart, ModulesAreFoundBesideTheProgramOnly) {
  ScratchFolder scratch;
  const std::string content = ARBOOK_SOURCE_DIR "/content";
  fs::create_symlink(ARBOOK_PROGRAM, scratch.path() / "linked");
  const Start linked = start(scratch.path() / "linked", {"check", "--content", content, "--scene", "Narration"},
                             scratch.path());
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_EQ(linked.loaded.count("arbook-vision.so"), 1u);

  fs::copy_file(ARBOOK_PROGRAM, scratch.path() / "alone");
  // The current folder holds the modules; they must not be taken from there.
  const fs::path before = fs::current_path();
  fs::current_path(fs::path(ARBOOK_PROGRAM).parent_path());
  const Start scripted = start(scratch.path() / "alone", {"run", "--content", content, "--scene", "Intro", "--quiet"},
                               scratch.path());
  const Start pages =
      start(scratch.path() / "alone", {"pages", "score", "--content", content, "--scene", "Narration"}, scratch.path());
  const Start play = start(scratch.path() / "alone", {"play", "--frames", "1"}, scratch.path());
  fs::current_path(before);
  EXPECT_EQ(scripted.status, 0) << scripted.err;
  EXPECT_EQ(pages.status, 2);
  EXPECT_TRUE(pages.err.starts_with("error: arbook pages: its module arbook-vision.so does not open (" +
                                    (scratch.path() / "alone").parent_path().string() + "/arbook-vision.so"))
      << pages.err;
  EXPECT_EQ(std::count(pages.err.begin(), pages.err.end(), '\n'), 1) << pages.err;
  EXPECT_EQ(play.status, 2);
  EXPECT_TRUE(play.err.starts_with("error: arbook play: its module arbook-vision.so does not open")) << play.err;
}

#else

TEST(ProgramStart, EachCommandLoadsOnlyTheModulesItUses) {
  GTEST_SKIP() << "the program opens no modules in this build (cross or one piece)";
}

#endif

}  // namespace
