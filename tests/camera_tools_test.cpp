// The synthetic camera as a tool for people trying a book: one page held
// still for as long as the run lasts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/arbook/cli.hpp"

namespace {

struct RunResult {
  int status;
  std::string out, err;
};

RunResult arbookRun(std::vector<const char*> args) {
  args.insert(args.begin(), {"arbook", "run", "--content", ARBOOK_SOURCE_DIR "/content", "--scene", "Leafwise"});
  std::ostringstream out, err;
  const int status = arbook::runCli(static_cast<int>(args.size()), args.data(), out, err);
  return {status, out.str(), err.str()};
}

}  // namespace

TEST(CameraTools, AHeldPageIsFoundOnceAndStaysFound) {
  const RunResult held = arbookRun({"--synthetic", "hold:zebra", "--frames", "90"});
  ASSERT_EQ(held.status, 0) << held.err;
  EXPECT_NE(held.out.find("done: 90 frames, 1.483 s of game time, 1 pages found, 0 lost"), std::string::npos)
      << held.out;
  const RunResult wrong = arbookRun({"--synthetic", "hold:zebr", "--frames", "10"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err, "error: --synthetic hold:zebr: the scene has no page 'zebr'; did you mean 'zebra'?\n");
}

// The synthetic camera's tour follows the scene: a book opened after the
// run started is drawn with its own pages, and found.
TEST(CameraTools, TheSyntheticCameraDrawsTheBookThatIsOpen) {
  const std::string script = testing::TempDir() + "camera_tools_switch.scenario";
  std::ofstream(script) << "frames 1\nscene Veggies\nframes 120\n";
  const RunResult r = arbookRun({"--synthetic", "--scenario", script.c_str()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("scene 'Veggies' loaded"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("page 'Artichoke' found"), std::string::npos) << r.out;  // the first of its book
}
