// The play mode: what is done in the window, recorded as a scenario, replays
// to the same trace in `arbook run` and `arbook play`; a scenario's screen
// positions press the same drawn button in both, whatever the window's size;
// an edited scene file opens again while playing, and a broken one leaves
// the running scene be.
#include <SDL.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/backends/window/scenario_recorder.hpp"
#include "platform/backends/window/ui_layout.hpp"
#include "platform/components/screen.hpp"
#include "platform/headless/trace.hpp"
#include "tests/test_support.hpp"
#include "window_fixture.hpp"
#include "window_program.hpp"

namespace windowtest {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}


// `arbook play ARGS`, quiet and silent, in a process of its own; its status.
int play(const std::string& args, std::string& err) { return runProgram("play --quiet --audio null " + args, err); }

class PlayMode : public WindowFixture {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("arbook-play-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    WindowFixture::TearDown();
    fs::remove_all(dir);
  }
  const platform::window::UiItem* labelled(const std::string& text) {
    for (const auto& i : frontend->layout().items())
      if (i.label && i.label->text == text) return &i;
    return nullptr;
  }
  void push(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = SDL_GetWindowID(window->handle());
    SDL_PushEvent(&e);
  }
  // A left click on the control labelled `text` as the desktop sends it.
  void clickOn(const std::string& text) {
    picture();
    const auto* item = labelled(text);
    ASSERT_NE(item, nullptr) << text;
    const int x = static_cast<int>(item->rect.x + item->rect.z / 2), y = static_cast<int>(item->rect.y + item->rect.w / 2);
    push(SDL_MOUSEBUTTONDOWN, x, y);
    push(SDL_MOUSEBUTTONUP, x, y);
    frames(3);
  }
  fs::path dir;
};

TEST_F(PlayMode, WhatIsDoneInTheWindowReplaysToTheSameTraceInRunAndPlay) {
  // The live session's trace, from the scene's opening on, as `run` writes it.
  std::ostringstream live;
  platform::TraceWriter liveTrace(engine, live);
  open(kBundledContent, "Animals Books Selection", 360, 640);
  const fs::path recording = dir / "menus.scenario";
  {
    platform::window::ScenarioRecorder recorder(recording, "a test");
    frontend->setRecorder(&recorder);
    frames(2);
    clickOn("Read along");
    clickOn("First edition");
    clickOn("OK");
    // A press in the scene and a drag, held over frames.
    push(SDL_MOUSEBUTTONDOWN, 40, 600);
    frames(2);
    push(SDL_MOUSEBUTTONUP, 60, 610);
    frames(2);
    frontend->setRecorder(nullptr);
    std::string error;
    ASSERT_TRUE(recorder.finish(engine.frame(), error)) << error;
  }
  ASSERT_TRUE(fs::exists(recording));
  EXPECT_FALSE(fs::exists(fs::path(recording.string() + "." + std::to_string(::getpid()) + ".part")));
  const std::string script = slurp(recording);
  EXPECT_NE(script.find("click Editions/"), std::string::npos) << script;
  EXPECT_NE(script.find("screen 360 640"), std::string::npos) << script;
  EXPECT_NE(script.find("pointer press 40 40"), std::string::npos) << script;
  liveTrace.flush();
  const auto liveFrames = engine.frame();

  const fs::path runTrace = dir / "run.jsonl", playTrace = dir / "play.jsonl";
  const auto run = enginetest::runArbook({"run", "--quiet", "--content", kBundledContent, "--scene",
                                          "Animals Books Selection", "--scenario", recording.string(), "--trace",
                                          runTrace.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(std::to_string(liveFrames) + " frames"), std::string::npos) << run.out;
  std::string err;
  ASSERT_EQ(play("--content " + kBundledContent + " --scene 'Animals Books Selection' --size 360x640 --fps 60 "
                 "--frames 0 --scenario " + recording.string() + " --trace " + playTrace.string(), err),
            0)
      << err;
  const std::string trace = slurp(runTrace);
  EXPECT_EQ(slurp(playTrace), trace);
  // The replay did what the user did.
  EXPECT_NE(trace.find("\"type\":\"click\""), std::string::npos);
  EXPECT_EQ(live.str(), trace);
}

TEST_F(PlayMode, ScreenPositionsPressTheSameDrawnButtonInRunAndPlay) {
  // Where "Read along" sits on a 1080 x 1920 screen, the one the script is written for.
  arbook::registerAllClasses();
  platform::Engine headless;
  headless.setContent(std::make_shared<const platform::Content>(platform::Content::load(kBundledContent)));
  headless.openScene("Animals Books Selection");
  headless.step();
  platform::window::UiLayout layout;
  layout.build(headless, {1080, 1920});
  const platform::window::UiItem* item = nullptr;
  for (const auto& i : layout.items())
    if (i.label && i.label->text == "Read along") item = &i;
  ASSERT_NE(item, nullptr);
  const std::string path = item->object->path();
  const float x = item->rect.x + item->rect.z / 2, y = 1920.0f - (item->rect.y + item->rect.w / 2);
  const fs::path script = dir / "press.scenario";
  std::ofstream(script) << "screen 1080 1920\nframes 2\npointer press " << x << ' ' << y
                        << "\npointer release\nframes 2\n";
  const fs::path runTrace = dir / "run.jsonl", playTrace = dir / "play.jsonl";
  const auto run = enginetest::runArbook({"run", "--quiet", "--content", kBundledContent, "--scene",
                                          "Animals Books Selection", "--scenario", script.string(), "--trace",
                                          runTrace.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string err;
  // A window a third of the size, in the same proportions.
  ASSERT_EQ(play("--content " + kBundledContent + " --scene 'Animals Books Selection' --size 360x640 --fps 60 "
                 "--frames 0 --scenario " + script.string() + " --trace " + playTrace.string(), err),
            0)
      << err;
  const std::string click = "\"type\":\"click\",\"path\":\"" + path + "\"";
  EXPECT_NE(slurp(runTrace).find(click), std::string::npos) << click;
  EXPECT_EQ(slurp(playTrace), slurp(runTrace));

  // Written for a screen a third of the size, the same place presses it in `run` too.
  std::ofstream(script) << "screen 360 640\nframes 2\npointer press " << x / 3 << ' ' << y / 3
                        << "\npointer release\nframes 2\n";
  const auto small = enginetest::runArbook({"run", "--quiet", "--content", kBundledContent, "--scene",
                                            "Animals Books Selection", "--scenario", script.string(), "--trace",
                                            runTrace.string()});
  ASSERT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(slurp(runTrace), slurp(playTrace));
}

// A window of other proportions than the screen a script is written for
// (or than the default window's phone shape, once resized by hand) shows
// that screen whole between black bars, not stretched: its controls sit
// where they sit on that screen, scaled and moved into the bars' gap, and a
// point of the window maps onto the screen point drawn there.
TEST_F(PlayMode, AScreenOfOtherProportionsIsLetterboxedAndPointsMapIntoIt) {
  arbook::registerAllClasses();
  platform::Engine headless;
  headless.setContent(std::make_shared<const platform::Content>(platform::Content::load(kBundledContent)));
  headless.openScene("Animals Books Selection");
  headless.step();
  platform::window::UiLayout phone;
  phone.build(headless, {1080, 1920});
  struct Case {
    glm::ivec2 window;
    bool scripted;     // a script's 1080 x 1920 screen, else the phone shape of a 540 x 960 window
    glm::ivec4 drawn;  // x, y, width, height
  };
  for (const Case& c : {Case{{640, 640}, true, {140, 0, 360, 640}}, Case{{360, 900}, true, {0, 130, 360, 640}},
                        Case{{640, 640}, false, {140, 0, 360, 640}}}) {
    const std::string at = std::to_string(c.window.x) + "x" + std::to_string(c.window.y);
    SCOPED_TRACE(at + (c.scripted ? " scripted" : " phone-shaped"));
    TearDown();
    open(kBundledContent, "Animals Books Selection", c.window.x, c.window.y);
    // As `screen 1080 1920` sets it, or no script's screen.
    engine.service<platform::Screen>().writtenFor = c.scripted ? glm::vec2(1080.0f, 1920.0f) : glm::vec2(0.0f);
    if (!c.scripted) frontend->setScreenShape({540.0f, 960.0f});
    frames(2);
    const cv::Mat p = picture();
    EXPECT_EQ(frontend->drawnArea(), c.drawn);
    const auto black = [](const cv::Vec3b& v) { return v[0] < 8 && v[1] < 8 && v[2] < 8; };
    const cv::Rect inside(c.drawn.x, c.drawn.y, c.drawn.z, c.drawn.w);
    const cv::Rect before = c.drawn.x > 0 ? cv::Rect(0, 0, c.drawn.x, c.window.y) : cv::Rect(0, 0, c.window.x, c.drawn.y);
    const cv::Rect after = c.drawn.x > 0 ? cv::Rect(c.drawn.x + c.drawn.z, 0, c.drawn.x, c.window.y)
                                         : cv::Rect(0, c.drawn.y + c.drawn.w, c.window.x, c.drawn.y);
    EXPECT_EQ(share(p, before, black), 1.0);
    EXPECT_EQ(share(p, after, black), 1.0);
    EXPECT_LT(share(p, inside, black), 0.5);
    // Each control where the phone's screen has it, a third of the size.
    ASSERT_EQ(frontend->layout().items().size(), phone.items().size());
    for (std::size_t k = 0; k < phone.items().size(); ++k) {
      const glm::vec4 want = phone.items()[k].rect / 3.0f + glm::vec4(c.drawn.x, c.drawn.y, 0.0f, 0.0f);
      const glm::vec4 got = frontend->layout().items()[k].rect;
      EXPECT_LT(glm::length(got - want), 1.5f) << phone.items()[k].object->path();
    }
    // The middle of the drawn "Read along" is that point of the screen.
    const auto* read = labelled("Read along");
    ASSERT_NE(read, nullptr);
    const glm::vec2 middle(read->rect.x + read->rect.z / 2, read->rect.y + read->rect.w / 2);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<int>(middle.x);
    e.motion.y = static_cast<int>(middle.y);
    e.motion.windowID = SDL_GetWindowID(window->handle());
    SDL_PushEvent(&e);
    frontend->pollEvents();
    const glm::vec2 pointer(engine.nextInput().pointer);
    const float units = c.scripted ? 3.0f : 1.0f;  // screen pixels a window pixel
    const glm::vec2 expected((static_cast<float>(e.motion.x) - c.drawn.x) * units,
                             units * (640.0f - (static_cast<float>(e.motion.y) - c.drawn.y)));
    EXPECT_LT(glm::distance(pointer, expected), 0.5f) << pointer.x << ", " << pointer.y;
    clickOn("Read along");
    EXPECT_TRUE(engine.find("Editions/Choice")->activeInHierarchy());
  }
}

// The model turns a degree a pixel of drag: a drag written for a phone's
// 1080 x 1920 screen turns it as far in a window a third of that size, the
// engine given the written screen and the window mapped onto it (the
// bundled script checks the turn itself, and both runs trace the same).
TEST_F(PlayMode, ADragWrittenForAPhoneScreenTurnsTheModelAsFarInASmallWindow) {
  const std::string script = ARBOOK_SOURCE_DIR "/content/scenarios/interaction-models.scenario";
  const fs::path runTrace = dir / "run.jsonl", playTrace = dir / "play.jsonl";
  const auto run = enginetest::runArbook({"run", "--quiet", "--content", kBundledContent, "--scenario", script,
                                          "--trace", runTrace.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string err;
  ASSERT_EQ(play("--content " + kBundledContent + " --size 360x640 --fps 60 --frames 0 --scenario " + script +
                 " --trace " + playTrace.string(), err),
            0)
      << err;
  const std::string trace = slurp(runTrace);
  EXPECT_NE(trace.find("\"type\":\"click\""), std::string::npos);  // its reset button pressed too
  EXPECT_EQ(slurp(playTrace), trace);
}

void pushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  SDL_PushEvent(&e);
}

TEST_F(PlayMode, PausedAFrameWaitsForTheStepKeyAndRunsAlone) {
  open(kTestContent, "Page");
  frames(2);
  // Both taken as the next frame begins: paused, and that one frame let through.
  pushKey(SDLK_p);
  pushKey(SDLK_n);
  frames(1);
  ASSERT_TRUE(frontend->controls().paused());
  const auto frame = engine.frame();
  EXPECT_EQ(frame, 3u);
  // Held, the window keeps drawing and taking events: a step key from
  // another thread a little later lets exactly one frame run.
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pushKey(SDLK_n);
  });
  const auto from = std::chrono::steady_clock::now();
  engine.step();
  later.join();
  EXPECT_GE(std::chrono::steady_clock::now() - from, std::chrono::milliseconds(150));
  EXPECT_EQ(engine.frame(), frame + 1);
  EXPECT_TRUE(frontend->controls().paused());
  EXPECT_GE(frontend->controls().heldFor(), std::chrono::milliseconds(50));  // what the wall clock leaves out
  std::thread resume([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pushKey(SDLK_p);
  });
  frames(2);
  resume.join();
  EXPECT_FALSE(frontend->controls().paused());
  EXPECT_EQ(engine.frame(), frame + 3);
}

TEST_F(PlayMode, AnEditedSceneOpensAgainAndABrokenOneLeavesTheSceneBe) {
  fs::copy(kTestContent, dir / "content", fs::copy_options::recursive);
  const fs::path scene = dir / "content" / "scenes" / "page.json";
  open((dir / "content").string(), "Page");
  frames(3);
  ASSERT_EQ(engine.find("Pages/dog"), nullptr);

  // A second page added to the file: it is there once the scene opens again.
  nlohmann::json doc = nlohmann::json::parse(slurp(scene));
  nlohmann::json dog = doc["objects"][1]["children"][0];
  dog["name"] = "dog";
  doc["objects"][1]["children"].push_back(dog);
  std::ofstream(scene) << doc.dump(2);
  frontend->controls().checkFiles();
  frames(3);
  EXPECT_NE(engine.find("Pages/dog"), nullptr);
  EXPECT_EQ(frontend->controls().problem(), "");

  // Broken: one line naming the file, in the log too; the scene goes on.
  std::ofstream(scene) << "{\"objects\": [";
  const auto before = engine.frame();
  frontend->controls().checkFiles();
  frames(3);
  EXPECT_EQ(engine.frame(), before + 3);
  EXPECT_NE(engine.find("Pages/dog"), nullptr);
  const std::string problem = frontend->controls().problem();
  EXPECT_NE(problem.find("page.json"), std::string::npos) << problem;
  EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
  EXPECT_TRUE(engine.log().contains("scene 'Page' not reloaded: " + problem));
}

}  // namespace
}  // namespace windowtest
