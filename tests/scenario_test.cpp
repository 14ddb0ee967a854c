// Scenario scripts: malformed lines are refused with file and line; a played
// script drives pages, input and expectations, and an expectation that does
// not hold stops it with file and line.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/components/ui.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/core/input.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/headless/trace.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"
#include "platform/services/device.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using enginetest::countOf;
using enginetest::journal;
using enginetest::note;
using platform::Scenario;
using platform::ScenarioError;
using platform::ScenarioFailure;
using platform::TouchPhase;

// The test book's switchboard: shows and hides the cat, counts its calls.
class ScBoard : public platform::Component {
  // Declares bind() for the class, which is defined below the class body; the class body itself
  // names no such member.
  ARBOOK_CLASS(ScBoard)

 public:
  // Reached through the slot rather than by path, so the same class can drive a different object
  // wherever it is placed: Book/PageCat/Cat for one board, Book/Twins/One for another.
  platform::ObjectSlot Cat;
  // The slot that crash() goes through. The tests expect it to be empty, and its name is part of
  // the failure message and of the trace record's "slot" value.
  platform::ObjectSlot Missing;
  // When true, the failure comes while the object is being created instead of from a handler, so
  // it is counted before a script has begun.
  bool crashOnCreate = false;
  // The note is written before the slot is used, so the journal shows the call even if the slot
  // turns out to be empty. The frame number in it lets a test tell a call made at once from one
  // queued for the next frame.
  void showCat() {
    note("showCat@" + std::to_string(engine().frame()));
    Cat->setActive(true);
  }
  // Notes its call even when the cat is already hidden, so a binding that fired twice would leave
  // two entries.
  void hideCat() {
    note("hideCat@" + std::to_string(engine().frame()));
    Cat->setActive(false);
  }
  // Raises the contained failure the tests count: using the empty slot is reported as "null
  // reference in ScBoard.crash: 'Missing' is empty or gone", and the script goes on.
  void crash() { Missing->setActive(true); }
  // A copy of the template "Cube", and its removal.
  void place() { placed_ = &engine().instantiate(engine().loadTemplate("Cube")); }
  // Does not reset placed_, so a second call asks for the removal of the same copy again; the
  // template test relies on that to see one "removed" record for two calls.
  void unplace() { engine().remove(placed_.get()); }

 private:
  // Calls crash() directly, not through a queued handler call, so the failure belongs to the
  // creation step.
  void onCreate() override {
    if (crashOnCreate) crash();
  }
  // Path and frame together show which object got the press and when, as in "press:Book/Pad@2".
  void onPress() override { note("press:" + object().path() + "@" + std::to_string(engine().frame())); }
  void onRelease() override { note("release:" + object().path() + "@" + std::to_string(engine().frame())); }
  // Holds the latest copy alone: a second place() overwrites it, and unplace() can then no longer
  // reach the first one.
  platform::ObjectRef placed_;
};

// The quoted names are what scene data, `call` lines and failure messages go by, so renaming one
// here breaks scripts such as "call Book/Board ScBoard hideCat" although the C++ still compiles.
void ScBoard::bind(platform::ClassBuilder<ScBoard>& b) {
  b.field("Cat", &ScBoard::Cat).field("Missing", &ScBoard::Missing).field("crashOnCreate", &ScBoard::crashOnCreate);
  b.handler("showCat", &ScBoard::showCat).handler("hideCat", &ScBoard::hideCat).handler("crash", &ScBoard::crash);
  b.handler("place", &ScBoard::place).handler("unplace", &ScBoard::unplace);
}

// Holds the scenes, the templates and the two script files used below. Paths built from it appear
// in expected messages, so those are assembled with string() instead of being written out.
const fs::path kBook = fs::path(ARBOOK_TEST_DATA) / "scenario_book";

// ---------------------------------------------------------------- parsing

struct BadLine {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores, as GoogleTest requires.
  const char* name;
  std::string text;
  // The whole text of the exception, file name and line included; it is compared for equality, not
  // searched for a part.
  std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadLine.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.name; }

class ScenarioParseErrors : public ::testing::TestWithParam<BadLine> {};

// Nothing is played here and no engine exists: these mistakes have to be found from the text
// alone.
TEST_P(ScenarioParseErrors, NameTheFileAndLine) {
  try {
    (void)Scenario::parse(GetParam().text, "t.scenario");
    // Reached only when parse() returns. ADD_FAILURE records the failure without throwing, so the
    // catch below does not swallow it.
    ADD_FAILURE() << "the script parsed";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScenarioParseErrors,
    ::testing::Values(
        BadLine{"unknown_command", "frames 1\nwait 2", "t.scenario:2: unknown command 'wait'"},
        BadLine{"line_count_includes_comments_and_blanks", "# intro\n\n   \nframes 1\n  # more\nwiat",
                "t.scenario:6: unknown command 'wiat'"},
        BadLine{"too_few_arguments", "frames", "t.scenario:1: 'frames' takes 1 argument"},
        BadLine{"too_many_arguments", "frames 1 2", "t.scenario:1: 'frames' takes 1 argument"},
        BadLine{"too_many_with_a_sub_command", "expect active Book true false",
                "t.scenario:1: 'expect active' takes 2 arguments"},
        BadLine{"optional_arguments_counted", "expect fill Bar", "t.scenario:1: 'expect fill' takes 2 to 3 arguments"},
        BadLine{"whole_number_with_fraction", "frames 1.5", "t.scenario:1: '1.5' is not a valid whole number"},
        BadLine{"negative_whole_number", "frames -1", "t.scenario:1: '-1' is not a valid whole number"},
        BadLine{"bad_number", "seconds abc", "t.scenario:1: 'abc' is not a valid number"},
        BadLine{"number_with_plus", "seconds +1", "t.scenario:1: '+1' is not a valid number"},
        BadLine{"infinite_number", "seconds inf", "t.scenario:1: 'inf' is not a valid number"},
        BadLine{"number_with_trailing_text", "touch down 1 10px 20", "t.scenario:1: '10px' is not a valid number"},
        BadLine{"bad_flag", "expect active Book maybe", "t.scenario:1: 'maybe' is not a valid flag (true or false)"},
        BadLine{"bad_key", "key tab", "t.scenario:1: 'tab' is not a valid key name"},
        BadLine{"bad_mouse_button", "mouse down thumb",
                "t.scenario:1: 'thumb' is not a valid mouse button (left, right, middle)"},
        BadLine{"unknown_sub_command", "touch jump 1",
                "t.scenario:1: 'touch' expects one of: down, move, up, cancel"},
        BadLine{"pose_with_five_numbers", "pose cat 1 2 3 4 5",
                "t.scenario:1: 'pose' takes a page and 3 or 6 numbers"},
        BadLine{"step_not_above_zero", "step 0", "t.scenario:1: the step must be above 0 seconds"},
        BadLine{"pointer_press_on_neither", "pointer press Book",
                "t.scenario:1: 'pointer press' takes X Y or @PATH"},
        BadLine{"unclosed_quote", "frames 1\nexpect log \"never closed",
                "t.scenario:2: a quoted text is not closed"},
        BadLine{"screen_without_pixels", "screen 0 1920",
                "t.scenario:1: 'screen' takes a width and a height in pixels from 1 to 65536, found '0'"},
        // Numbers beyond what the command can hold.
        BadLine{"touch_id_beyond_an_int", "touch down 2147483648 0 0",
                "t.scenario:1: '2147483648' is out of range for a whole number here (at most 2147483647)"},
        BadLine{"load_pace_beyond_an_int", "loadpace 99999999999",
                "t.scenario:1: '99999999999' is out of range for a whole number here (at most 2147483647)"},
        BadLine{"frames_beyond_64_bits", "frames 99999999999999999999",
                "t.scenario:1: '99999999999999999999' is out of range for a whole number here (at most "
                "9223372036854775807)"},
        BadLine{"number_beyond_a_float", "touch down 1 1e39 0", "t.scenario:1: '1e39' is out of range for a number"},
        BadLine{"seconds_of_too_many_frames", "seconds 1e30",
                "t.scenario:1: 'seconds 1e30' spans more than 2^53 frames at 0.001 s a frame"},
        BadLine{"seconds_of_too_many_frames_at_the_scripts_step", "step 1e-20\nseconds 0.001",
                "t.scenario:2: 'seconds 0.001' spans more than 2^53 frames at 1e-20 s a frame"},
        BadLine{"unknown_device_setting", "expect setting volume 3",
                "t.scenario:1: 'volume' is not a valid device setting (targetFrameRate, sleepTimeout, orientation)"},
        BadLine{"bad_orientation", "expect setting orientation sideways",
                "t.scenario:1: 'sideways' is not a valid orientation (auto, portrait, landscapeCounterClockwise)"},
        BadLine{"bad_frame_rate", "expect setting targetFrameRate fast",
                "t.scenario:1: 'fast' is not a valid frame rate (a whole number)"},
        BadLine{"bad_sleep_time_out", "expect setting sleepTimeout -5",
                "t.scenario:1: '-5' is not a valid sleep time-out (seconds, never or system)"}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

// Covers the rules for cutting a line into words: a tab parts words as a space does, a # outside
// quotes ends the line, and inside quotes it is ordinary text.
TEST(ScenarioParse, SplitsWordsKeepsQuotedTextWholeAndDropsComments) {
  const Scenario s = Scenario::parse(
      "# heading\n"
      "frames\t3   # three frames\n"
      "\n"
      "expect log \"a # is kept inside quotes\"\n"
      "expect text Book/Label \"\"\n",
      "words.scenario");
  ASSERT_EQ(s.commands().size(), 3u);
  EXPECT_EQ(s.commands()[0].line, 2);
  EXPECT_EQ(s.commands()[0].words, (std::vector<std::string>{"frames", "3"}));
  EXPECT_EQ(s.commands()[1].line, 4);
  EXPECT_EQ(s.commands()[1].words, (std::vector<std::string>{"expect", "log", "a # is kept inside quotes"}));
  // The empty quoted text stays a word of its own. If it were dropped, `expect text` would be left
  // with one argument and be refused for its count.
  EXPECT_EQ(s.commands()[2].words, (std::vector<std::string>{"expect", "text", "Book/Label", ""}));
  // The name is just what parse() was given for its messages; no file called that has to exist.
  EXPECT_EQ(s.fileName(), "words.scenario");
}

// The same exception type as for a malformed line, so one handler covers both ways a script can
// fail to load.
TEST(ScenarioParse, AMissingFileIsAScenarioError) {
  EXPECT_THROW((void)Scenario::load(kBook / "no_such.scenario"), ScenarioError);
}

// On Linux a folder can be opened for reading and then yields no text, which would pass for a
// script without commands. The message therefore has to come from a check of its own, and it names
// no line.
TEST(ScenarioParse, AFolderIsNotAnEmptyScript) {
  try {
    (void)Scenario::load(kBook);
    ADD_FAILURE() << "the folder loaded";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()), kBook.string() + ": a folder, not a scenario file");
  }
}

// Long recorded pose scripts repeat a few page names and many numbers. The test fixes three things
// about how they are held: the count of commands, the sharing of names, and an upper bound on the
// bytes.
TEST(ScenarioParse, AScriptIsHeldInLessMemoryThanItsText) {
  std::string text;
  // Each round adds three poses and one `frames` line, so 1000 rounds make the 4000 commands
  // expected below.
  for (int frame = 0; frame < 1000; ++frame) {
    for (const char* page : {"cat", "dog", "owl"}) text += fmt::format("pose {} 0.{} 0.25 1.5\n", page, frame);
    text += "frames 1\n";
  }
  const Scenario s = Scenario::parse(text, "long.scenario");
  EXPECT_EQ(s.size(), 4000u);
  EXPECT_EQ(s.textCount(), 3u);  // each page name held once
  // The bound is relative to the script's own length, so it still means something if the loop
  // above is made longer or shorter.
  EXPECT_LT(s.commandBytes(), text.size() * 2 / 3);
  const auto commands = s.commands();
  // Round 0 takes indexes 0 to 3, so index 4 is the cat's pose in round 1, written as 0.1. The
  // words have to come back in the spelling of the script, not as the digits of a widened float.
  EXPECT_EQ(commands[4].words, (std::vector<std::string>{"pose", "cat", "0.1", "0.25", "1.5"}));
  EXPECT_EQ(commands[3999].line, 4000);
}

// ---------------------------------------------------------------- playing

class ScenarioPlay : public enginetest::EngineTest {
 protected:
  // The class is registered before the scene is opened, since the scene's objects carry components
  // of that class by name. GoogleTest builds a new fixture for each test, so this runs again every
  // time.
  ScenarioPlay() {
    platform::ClassDB::instance().add<ScBoard>();
    engine.setContent(std::make_shared<platform::Content>(platform::Content::load(kBook)));
    engine.openScene("Book");
  }
  // Each call is a script of its own: line numbers start at 1 again and `expect failures` counts
  // from 0 again, while the engine's frame, scene, input and the journal carry on from the call
  // before.
  void play(const std::string& text) { Scenario::parse(text, "play.scenario").play(engine); }
  // The message of the ScenarioFailure that `text` raises, or "" if none.
  std::string failureOf(const std::string& text) {
    // Parsing happens inside the try as well, but only ScenarioFailure is turned into a string; an
    // exception of an unrelated type passes through and fails the test.
    try {
      play(text);
    } catch (const ScenarioFailure& e) {
      return e.what();
    }
    return "";
  }
  // Reads the object's own flag, and uses the result of find() without a check, so call it only
  // while the scene "Book" is running.
  bool catShown() { return engine.find("Book/PageCat/Cat")->activeSelf(); }
};

// The assertion covers loading and playing, so a bad line and an expectation that does not hold
// both fail it. The checks after it look at what the script left behind.
TEST_F(ScenarioPlay, TheBooksScenarioFileRunsToItsEnd) {
  EXPECT_NO_THROW(Scenario::load(kBook / "play.scenario").play(engine));
  EXPECT_EQ(engine.sceneName(), "Next");
  EXPECT_EQ(journal(), (std::vector<std::string>{"showCat@2", "hideCat@3"}));
}

// Follows the frame numbers: the first script runs frame 1 and leaves "found" waiting, frame 2
// shows the cat, frame 3 finds it again without effect, frame 4 hides it once for two "lost"
// lines, and frame 5 does both.
TEST_F(ScenarioPlay, FoundAndLostFireTheAnchorsBindingsInTheNextFrame) {
  play("frames 1\nfound cat");
  EXPECT_FALSE(catShown());  // queued only
  play("frames 1");
  EXPECT_TRUE(catShown());
  EXPECT_TRUE(platform::findPageAnchor(engine, "cat")->tracked());
  // Found again while tracked, then lost twice: each change fires once.
  play("found cat\nframes 1\nlost cat\nlost cat\nframes 1");
  EXPECT_FALSE(catShown());
  EXPECT_EQ(journal(), (std::vector<std::string>{"showCat@2", "hideCat@4"}));
  // Found and lost queued for one frame both happen, in script order.
  play("found cat\nlost cat\nframes 1");
  // The journal still holds the entries of frames 2 and 4, so the entries of frame 5 are counted
  // by name here.
  EXPECT_EQ(countOf(journal(), "showCat@5"), 1);
  EXPECT_EQ(countOf(journal(), "hideCat@5"), 1);
  // "lost" came after "found", so its handler runs last and decides how the frame ends.
  EXPECT_FALSE(catShown());
}

// The first script expects the old position right after the `pose` line, which shows that a pose
// too waits for the next frame.
TEST_F(ScenarioPlay, APoseMovesTheAnchorAndScalesItToThePageSize) {
  play("frames 1\npose cat 1 2 3 0 90 0\nexpect position Book/PageCat 0 0 0\nframes 1");
  // The scale of 0.5 comes from the page's size, not from the script. The fourth number of `expect
  // rotation` is the tolerance. The child's y of 2.5 against the anchor's 2 shows that positions
  // are compared in the scene and that children move with their anchor.
  EXPECT_NO_THROW(play("expect position Book/PageCat 1 2 3\n"
                       "expect scale Book/PageCat 0.5 0.5 0.5\n"
                       "expect rotation Book/PageCat 0 90 0 0.01\n"
                       "expect position Book/PageCat/Cat 1 2.5 3"));
}

// Guards against page lines being sent to an anchor remembered from the first scene. The `frames
// 1` after `scene Next` lets the change happen before "cat" is looked up again.
TEST_F(ScenarioPlay, AfterASceneChangePageLinesReachTheNewScenesAnchors) {
  // Both scenes have a page "cat"; one script finds it in each.
  EXPECT_EQ(failureOf("found cat\nframes 1\nscene Next\nframes 1\n"
                      "found cat\npose cat 1 2 3\nframes 1\n"
                      "expect position Next/PageCat 1 2 3\nexpect scale Next/PageCat 2 2 2\n"
                      "lost cat\nframes 1"),
            "");
  // Looked up after the script has ended, because the anchor of the first scene is no longer the
  // one in use.
  const platform::PageAnchor* cat = platform::findPageAnchor(engine, "cat");
  ASSERT_NE(cat, nullptr);
  // Both scenes name the page "cat", so the path is what tells the two anchors apart.
  EXPECT_EQ(cat->object().path(), "Next/PageCat");
  EXPECT_FALSE(cat->tracked());
  play("found cat\nframes 1");
  EXPECT_TRUE(cat->tracked());
}

// The click is given after frame 1, so its handler runs in frame 2, and the call's in frame 3. The
// `expect` lines before each `frames 1` would fail if either took effect at once.
TEST_F(ScenarioPlay, ClicksAndCallsTakeEffectInTheNextFrame) {
  play("frames 1\nclick Book/Go\nexpect active Book/PageCat/Cat false");
  play("frames 1\nexpect active Book/PageCat/Cat true");
  play("call Book/Board ScBoard hideCat\nexpect active Book/PageCat/Cat true\nframes 1");
  EXPECT_FALSE(catShown());
  EXPECT_EQ(journal(), (std::vector<std::string>{"showCat@2", "hideCat@3"}));
}

// The object answers to the same class twice over, for One and for Two. Only One may change; if a
// call went to each matching component, Two would be shown as well.
TEST_F(ScenarioPlay, CallReachesTheFirstComponentOfTheClassJustAsABindingDoes) {
  const auto shown = [this](const char* path) { return engine.find(path)->activeSelf(); };
  play("frames 1\ncall Book/Twins ScBoard showCat\nframes 1");
  EXPECT_TRUE(shown("Book/Twins/One"));
  EXPECT_FALSE(shown("Book/Twins/Two"));
  play("call Book/Twins ScBoard hideCat\nframes 1");
  EXPECT_FALSE(shown("Book/Twins/One"));
  // Checks that a binding picks the same component as `call` does, so a script can stand in for
  // the scene's own bindings.
  play("click Book/TwinsGo\nframes 1");  // a binding from the scene data to the same class
  EXPECT_TRUE(shown("Book/Twins/One"));
  EXPECT_FALSE(shown("Book/Twins/Two"));
}

// The count is still 0 right after the `call` line, as the handler has not run yet. `expect nolog
// "null reference"` holds although a line beginning with those words was written: log lines are
// compared whole.
TEST_F(ScenarioPlay, ExpectFailuresCountsContainedFailuresAndTheirLogLines) {
  EXPECT_NO_THROW(play("frames 1\nexpect failures 0\ncall Book/Board ScBoard crash\nexpect failures 0\nframes 1\n"
                       "expect failures 1\n"
                       "expect log \"null reference in ScBoard.crash: 'Missing' is empty or gone\"\n"
                       "expect nolog \"null reference\""));
}

// The engine's count is already 1 when the script starts and the script must still read 0; after
// its own crash it reads 1 while the engine has seen two.
TEST_F(ScenarioPlay, ExpectFailuresLeavesOutFailuresFromBeforeTheScriptStarted) {
  engine.openScene("Broken");  // its one creation step fails
  ASSERT_EQ(engine.failureCount(), 1u);
  EXPECT_NO_THROW(play("expect failures 0\nframes 1\ncall Board ScBoard crash\nframes 1\nexpect failures 1"));
}

TEST_F(ScenarioPlay, AnEmptyQuotedTextCanBeExpected) {
  EXPECT_EQ(failureOf("expect text Book/Label \"\""),
            "play.scenario:1: expected the text of 'Book/Label' to be \"\", but it is \"hi there\"");
  // Set directly on the component, which takes effect without a frame, so the script that follows
  // needs no `frames` line.
  engine.find("Book/Label")->getComponent<platform::TextLabel>()->setText("");
  EXPECT_NO_THROW(play("expect text Book/Label \"\""));
}

// The release names no object and still reaches the pad that was pressed. Frame 1 runs before the
// press, so the press is seen in frame 2 and the release in frame 3.
TEST_F(ScenarioPlay, APressAndReleaseOnAnObjectReachItInTheNextFrames) {
  play("frames 1\npointer press @Book/Pad");
  EXPECT_TRUE(journal().empty());
  play("frames 1\npointer release\nframes 1");
  EXPECT_EQ(journal(), (std::vector<std::string>{"press:Book/Pad@2", "release:Book/Pad@3"}));
  // A press on an object also works the left mouse button, so the button has to be up again at the
  // end.
  EXPECT_FALSE(engine.input().buttonHeld(platform::MouseButton::Left));
}

// Played as one continuing sequence on one engine: each row starts from the touches the row before
// it left, so rows cannot be reordered or taken out alone.
TEST_F(ScenarioPlay, TouchesAgeFromBeganToStationaryAndEndedOnesLeaveAfterOneFrame) {
  struct Touch {
    int id;
    TouchPhase phase;
    float x, y;
  };
  struct Row {
    const char* script;
    std::vector<Touch> seen;  // the touches of the frame just run
  };
  // An ended or cancelled touch is listed for one more frame at its last position: touch 1 is
  // still at (30, 40) as Ended beside the new touch 2, and is gone in the next row.
  const std::vector<Row> rows{
      {"touch down 1 10 20", {}},  // nothing runs: the last frame's input is still published
      {"frames 1", {{1, TouchPhase::Began, 10, 20}}},
      {"frames 1", {{1, TouchPhase::Stationary, 10, 20}}},
      {"touch move 1 30 40\nframes 1", {{1, TouchPhase::Moved, 30, 40}}},
      {"frames 1", {{1, TouchPhase::Stationary, 30, 40}}},
      {"touch down 2 5 6\ntouch up 1\nframes 1", {{1, TouchPhase::Ended, 30, 40}, {2, TouchPhase::Began, 5, 6}}},
      {"frames 1", {{2, TouchPhase::Stationary, 5, 6}}},
      {"touch cancel 2\nframes 1", {{2, TouchPhase::Cancelled, 5, 6}}},
      {"frames 1", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.script);
    play(r.script);
    const auto& touches = engine.input().touches;
    // Stops the test on a different count, as the loop below uses the same index for both lists.
    ASSERT_EQ(touches.size(), r.seen.size());
    for (std::size_t i = 0; i < touches.size(); ++i) {
      EXPECT_EQ(touches[i].id, r.seen[i].id);
      EXPECT_EQ(touches[i].phase, r.seen[i].phase);
      EXPECT_FLOAT_EQ(touches[i].position.x, r.seen[i].x);
      EXPECT_FLOAT_EQ(touches[i].position.y, r.seen[i].y);
    }
  }
}

// Tells three states apart: a key down lasts one frame, a button's down lasts one frame, and its
// held state stays until `mouse up`.
TEST_F(ScenarioPlay, KeysAndButtonPressesLastOneFrameHeldButtonsStay) {
  using platform::Key;
  using platform::MouseButton;
  // The last line does no more than run another command without a frame, so the key must still
  // read as up afterwards.
  play("key space\nmouse down right\nexpect failures 0");
  EXPECT_FALSE(engine.input().keyDown(Key::Space));
  play("frames 1");
  EXPECT_TRUE(engine.input().keyDown(Key::Space));
  EXPECT_FALSE(engine.input().keyDown(Key::Escape));
  EXPECT_TRUE(engine.input().buttonDown(MouseButton::Right));
  EXPECT_TRUE(engine.input().buttonHeld(MouseButton::Right));
  play("frames 1");
  EXPECT_FALSE(engine.input().keyDown(Key::Space));
  EXPECT_FALSE(engine.input().buttonDown(MouseButton::Right));
  EXPECT_TRUE(engine.input().buttonHeld(MouseButton::Right));
  play("mouse up right\npointer move 12 34\nframes 1");
  EXPECT_FALSE(engine.input().buttonHeld(MouseButton::Right));
  EXPECT_FLOAT_EQ(engine.input().pointer.x, 12.0f);
  EXPECT_FLOAT_EQ(engine.input().pointer.y, 34.0f);
}

TEST_F(ScenarioPlay, SecondsRunsTheFramesThatCoverTheSpan) {
  struct Case {
    const char* step;
    const char* seconds;
    std::uint64_t frames;
  };
  for (const Case& c : {Case{"0.02", "0.1", 5}, Case{"0.02", "10", 500}, Case{"0.25", "1", 4},
                        Case{"0.25", "1.1", 5}, Case{"0.5", "0.01", 1}, Case{"0.1", "0", 0}}) {
    SCOPED_TRACE(::testing::Message() << "step " << c.step << ", seconds " << c.seconds);
    // The engine is shared by all the cases and its frame number keeps growing, so the difference
    // is what is checked.
    const std::uint64_t before = engine.frame();
    play(std::string("step ") + c.step + "\nseconds " + c.seconds);
    EXPECT_EQ(engine.frame() - before, c.frames);
  }
}

struct FailingScript {
  const char* name;
  // Written without a line break at its end, as the test adds its own before appending another
  // command.
  std::string script;
  std::string message;
};

void PrintTo(const FailingScript& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because ScenarioPlay is already a GoogleTest
// fixture; TestWithParam would bring in a second Test base.
class ScenarioFailures : public ScenarioPlay, public ::testing::WithParamInterface<FailingScript> {};

TEST_P(ScenarioFailures, StopTheScriptAtTheLineThatFailed) {
  const std::uint64_t before = engine.frame();
  // The appended line is the proof that the script stopped: had it gone on, at least seven more
  // frames would have run.
  EXPECT_EQ(failureOf(GetParam().script + "\nframes 7"), GetParam().message);
  // Leaves room for the frames a script runs before its failing line, so a script added to the
  // table must run fewer than seven itself.
  EXPECT_LT(engine.frame() - before, 7u);  // nothing after the failing line ran
}

INSTANTIATE_TEST_SUITE_P(
    Expectations, ScenarioFailures,
    ::testing::Values(
        FailingScript{"flag", "frames 1\nfound cat\nexpect active Book/PageCat/Cat true",
                      "play.scenario:3: expected 'Book/PageCat/Cat' to be shown, but it is hidden"},
        FailingScript{"missing_object", "\n# nothing\nexpect active Book/Nope true",
                      "play.scenario:3: no object 'Book/Nope' in scene 'Book'"},
        FailingScript{"missing_page", "found dog", "play.scenario:1: no page 'dog' in scene 'Book'"},
        FailingScript{"scene_not_catalogued", "scene Nope", "play.scenario:1: scene 'Nope' is not in the catalogue"},
        FailingScript{"wrong_scene", "expect scene Next", "play.scenario:1: expected scene 'Next', but 'Book' is running"},
        FailingScript{"text", "expect text Book/Label \"bye\"",
                      "play.scenario:1: expected the text of 'Book/Label' to be \"bye\", but it is \"hi there\""},
        FailingScript{"no_button", "click Book/Board", "play.scenario:1: object 'Book/Board' has no Button"},
        FailingScript{"unknown_handler", "call Book/Board ScBoard nope",
                      "play.scenario:1: class ScBoard has no handler 'nope'"},
        FailingScript{"class_not_on_object", "call Book/Pad Button click",
                      "play.scenario:1: object 'Book/Pad' carries no Button"},
        FailingScript{"touch_not_down", "touch up 3", "play.scenario:1: touch 3 is not down"},
        FailingScript{"touch_already_down", "touch down 1 0 0\ntouch down 1 5 5",
                      "play.scenario:2: touch 1 is already down"},
        FailingScript{"log_line", "expect log \"never written\"", "play.scenario:1: expected the log line \"never written\""},
        FailingScript{"failure_count", "expect failures 2", "play.scenario:1: expected 2 contained failures so far, found 0"},
        FailingScript{"position", "expect position Book 1 0 0",
                      "play.scenario:1: expected position of 'Book' to be (1, 0, 0) within 0.0001, but it is (0, 0, 0)"}),
    [](const ::testing::TestParamInfo<FailingScript>& info) { return std::string(info.param.name); });

// The script passes the parser, which counts 1 s as 1000 frames at 0.001 s. At the engine's step
// it would be 1e20 frames, so the refusal comes during play, as a ScenarioFailure, and before the
// first frame.
TEST_F(ScenarioPlay, SecondsRefusesASpanOfTooManyFramesAtTheEnginesStep) {
  engine.setFixedStep(1e-20f);
  EXPECT_EQ(failureOf("seconds 1"), "play.scenario:1: 'seconds 1' spans more than 2^53 frames at 1e-20 s a frame");
  EXPECT_EQ(engine.frame(), 0u);
}

// A script loaded from a file gives the path it was loaded by in its messages, where the other
// tests have "play.scenario".
TEST_F(ScenarioPlay, AFailingScriptFileNamesItsFileAndLine) {
  const fs::path file = kBook / "fails.scenario";
  try {
    Scenario::load(file).play(engine);
    ADD_FAILURE() << "the script ran to its end";
  } catch (const ScenarioFailure& e) {
    EXPECT_EQ(std::string(e.what()),
              file.string() + ":4: expected 'Book/PageCat/Cat' to be hidden, but it is shown");
  }
  EXPECT_EQ(engine.frame(), 2u);
}

// ---------------------------------------------------------------- every kind of expectation

// The "Kinds" scene: a fill image, a slider, an emitter, posed and tagged
// objects, one page anchor per hide mode, and a board that places a template.
class ScenarioKinds : public ScenarioPlay {
 protected:
  // The base class has already opened "Book", so this scene replaces it. "ready" is logged twice
  // to give `logcount` a number above one, and it is written before a script starts: unlike
  // failures, earlier log lines do count.
  ScenarioKinds() {
    engine.openScene("Kinds");
    engine.log().info("ready");
    engine.log().info("ready");
  }
};

struct Expectation {
  const char* name;
  // Played first and without a frame, so it must hold in the scene as opened, and must not contain
  // a `frames` command, or the frame count checked at the end would be off.
  std::string holds;  // a line that holds in the scene as loaded
  std::string fails;  // a line that does not
  // Only the beginning of the message after file and line, so a case can stop short of values that
  // are awkward to write out.
  std::string message;
};

void PrintTo(const Expectation& c, std::ostream* os) { *os << c.name; }

class ExpectationKinds : public ScenarioKinds, public ::testing::WithParamInterface<Expectation> {};

TEST_P(ExpectationKinds, HoldOrStopTheScriptNamingWhatIsFound) {
  EXPECT_EQ(failureOf(GetParam().holds), "");
  EXPECT_THAT(failureOf("frames 1\n" + GetParam().fails + "\nframes 5"),
              ::testing::StartsWith("play.scenario:2: " + GetParam().message));
  EXPECT_EQ(engine.frame(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Scenario, ExpectationKinds,
    ::testing::Values(
        Expectation{"active", "expect active Kinds/Shelf false", "expect active Kinds/Shelf true",
                    "expected 'Kinds/Shelf' to be shown, but it is hidden"},
        Expectation{"scene", "expect scene Kinds", "expect scene Book", "expected scene 'Book', but 'Kinds' is running"},
        Expectation{"gone", "expect gone Kinds/Nope", "expect gone Kinds/Shelf/Box",
                    "expected no object 'Kinds/Shelf/Box' in scene 'Kinds', but there is one"},
        Expectation{"log", "expect log ready", "expect log read", "expected the log line \"read\""},
        Expectation{"nolog", "expect nolog read", "expect nolog ready", "did not expect the log line \"ready\""},
        Expectation{"logcount", "expect logcount ready 2", "expect logcount ready 1",
                    "expected the log line \"ready\" 1 times, found it 2 times"},
        Expectation{"failures", "expect failures 0", "expect failures 1",
                    "expected 1 contained failures so far, found 0"},
        Expectation{"fill", "expect fill Kinds/Bar 0.25", "expect fill Kinds/Bar 0.2 0.01",
                    "expected the fill of 'Kinds/Bar' to be 0.2, but it is 0.25"},
        Expectation{"fill_needs_a_fill_image", "expect fill Kinds/Bar 0.3 0.1", "expect fill Kinds/Box 1",
                    "object 'Kinds/Box' has no FillImage"},
        Expectation{"slider", "expect slider Kinds/Volume 4", "expect slider Kinds/Volume 5 0.5",
                    "expected the slider 'Kinds/Volume' at 5 within 0.5, but it is at 4"},
        Expectation{"range", "expect range Kinds/Volume 0 10", "expect range Kinds/Volume 0 9",
                    "expected the slider 'Kinds/Volume' to run from 0 to 9, but it runs from 0 to 10"},
        Expectation{"audio", "expect audio Kinds/Speaker stopped", "expect audio Kinds/Speaker playing",
                    "expected the emitter of 'Kinds/Speaker' to be playing, but it is stopped"},
        Expectation{"clip", "expect clip Kinds/Speaker none", "expect clip Kinds/Speaker a.ogg",
                    "expected the clip of 'Kinds/Speaker' to be 'a.ogg', but it is 'none'"},
        Expectation{"playtime", "expect playtime Kinds/Speaker 0", "expect playtime Kinds/Speaker 1",
                    "expected the playback time of 'Kinds/Speaker' to be 1 s within 0.001, but it is 0 s"},
        Expectation{"oneshots", "expect oneshots Kinds/Speaker 0", "expect oneshots Kinds/Speaker 1",
                    "expected 1 one-shots sounding on 'Kinds/Speaker', found 0"},
        Expectation{"audio_needs_an_emitter", "expect clip Kinds/Speaker none", "expect audio Kinds/Bar stopped",
                    "object 'Kinds/Bar' has no AudioEmitter"},
        Expectation{"position", "expect position Kinds/Box 1 2 3", "expect position Kinds/Box 1 2 4 0.5",
                    "expected position of 'Kinds/Box' to be (1, 2, 4) within 0.5, but it is (1, 2, 3)"},
        Expectation{"rotation", "expect rotation Kinds/Box 0 90 0 0.01",
                    "expect rotation Kinds/Box 0 91 0 0.5",
                    "expected rotation of 'Kinds/Box' to be (0, 91, 0) within 0.5, but it is ("},
        Expectation{"scale", "expect scale Kinds/Box 2 2 2", "expect scale Kinds/Box 2 2 2.5 0.1",
                    "expected scale of 'Kinds/Box' to be (2, 2, 2.5) within 0.1, but it is (2, 2, 2)"},
        Expectation{"setting", "expect setting orientation auto", "expect setting orientation portrait",
                    "expected the device setting orientation to be portrait, but it is auto"},
        Expectation{"named", "expect named Box 2\nexpect named Nope 0", "expect named Box 1",
                    "expected 1 live objects named 'Box', found 2"},
        Expectation{"tagged", "expect tagged Crate 2\nexpect tagged Nope 0", "expect tagged Crate 3",
                    "expected 3 live objects tagged 'Crate', found 2"}),
    [](const ::testing::TestParamInfo<Expectation>& info) { return std::string(info.param.name); });

// Lines at the edges of what an expectation compares: the lower end of a
// range, a count below the one found, an angle past a full circle. An empty
// message: the line holds.
struct Edge {
  const char* name;
  std::string line;
  std::string message;
};

void PrintTo(const Edge& c, std::ostream* os) { *os << c.name; }

class ExpectationEdges : public ScenarioKinds, public ::testing::WithParamInterface<Edge> {};

TEST_P(ExpectationEdges, CompareEveryPartOfWhatIsExpected) {
  const std::string got = failureOf(GetParam().line);
  // A line that holds needs its own branch: the result is then empty and could not start with the
  // file and line.
  if (GetParam().message.empty()) EXPECT_EQ(got, "");
  else EXPECT_THAT(got, ::testing::StartsWith("play.scenario:1: " + GetParam().message));
}

// These complete the table above, where the upper end of the range was wrong and more log lines
// were found than expected; here it is the lower end, and fewer. The last case writes 90 degrees
// as 450, one full turn more.
INSTANTIATE_TEST_SUITE_P(
    Scenario, ExpectationEdges,
    ::testing::Values(
        Edge{"range_lower_end", "expect range Kinds/Volume 1 10",
             "expected the slider 'Kinds/Volume' to run from 1 to 10, but it runs from 0 to 10"},
        Edge{"logcount_too_few", "expect logcount ready 3", "expected the log line \"ready\" 3 times, found it 2 times"},
        Edge{"logcount_none_written", "expect logcount never 0", ""},
        Edge{"logcount_none_found", "expect logcount never 1", "expected the log line \"never\" 1 times, found it 0 times"},
        Edge{"rotation_written_past_a_full_turn", "expect rotation Kinds/Box 0 450 0 0.01", ""}),
    [](const ::testing::TestParamInfo<Edge>& info) { return std::string(info.param.name); });

// Code that turns an object step by step ends past a full turn with the
// rotation's quaternion of the other sign: the same rotation still.
TEST_F(ScenarioKinds, ExpectRotationHoldsHoweverManyTurnsTheObjectTook) {
  struct Turn {
    float degrees;  // about the up axis
    bool holds;     // whether the object is at (0, 90, 0)
  };
  // The scene is not changed in this test, so the reference stays good for the whole loop.
  platform::SceneObject& box = *engine.find("Kinds/Box");
  // A quaternion holds half the angle: 90 degrees gives cos 45 and sin 45, 450 gives cos 225 and
  // sin 225, the same two numbers with the sign turned. Comparing the parts directly would refuse
  // 450 and -270. 270 and -90 are one rotation too, but a different one from 90.
  for (const Turn t : {Turn{90, true}, Turn{450, true}, Turn{-270, true}, Turn{810, true}, Turn{270, false},
                       Turn{-90, false}}) {
    SCOPED_TRACE(t.degrees);
    box.setRotation(glm::angleAxis(glm::radians(t.degrees), glm::vec3(0, 1, 0)));
    const std::string got = failureOf("expect rotation Kinds/Box 0 90 0 0.01");
    if (t.holds) EXPECT_EQ(got, "");
    else EXPECT_THAT(got, ::testing::StartsWith("play.scenario:1: expected rotation of 'Kinds/Box' to be (0, 90, 0)"));
  }
}

// Special values are written as words and the rest as numbers: "system" and "never" for the sleep
// time-out, but 90 for ninety seconds.
TEST_F(ScenarioKinds, SettingsReadBackAsTheTraceWritesThem) {
  auto& device = engine.service<platform::DeviceSettings>();
  // Before anything is set, the frame rate reads -1 and the time-out "system"; the steps after
  // this change the same service object.
  EXPECT_EQ(failureOf("expect setting targetFrameRate -1\nexpect setting sleepTimeout system"), "");
  device.setTargetFrameRate(60);
  device.setSleepTimeout(platform::kSleepNever);
  device.setOrientation(platform::Orientation::LandscapeCounterClockwise);
  EXPECT_EQ(failureOf("expect setting targetFrameRate 60\nexpect setting sleepTimeout never\n"
                      "expect setting orientation landscapeCounterClockwise"),
            "");
  EXPECT_EQ(failureOf("expect setting targetFrameRate 30"),
            "play.scenario:1: expected the device setting targetFrameRate to be 30, but it is 60");
  // Replaces "never" by a number, so the last check also shows that a word and a number are told
  // apart in the message.
  device.setSleepTimeout(90);
  EXPECT_EQ(failureOf("expect setting sleepTimeout 90"), "");
  EXPECT_EQ(failureOf("expect setting sleepTimeout never"),
            "play.scenario:1: expected the device setting sleepTimeout to be never, but it is 90");
}

// Trace records of one type, as parsed JSON.
std::vector<nlohmann::ordered_json> recordsOf(const std::string& trace, std::string_view type) {
  // Keeps the order in which the records were written, which the callers rely on when they use
  // indexes.
  std::vector<nlohmann::ordered_json> out;
  std::istringstream in(trace);
  // The trace has one JSON object a line. The ordered type keeps the keys in their written order,
  // so a caller can compare dump() with the exact text.
  for (std::string line; std::getline(in, line);)
    if (auto j = nlohmann::ordered_json::parse(line); j["type"] == type) out.push_back(j);
  return out;
}

// The records of a page found, a switch written twice and a handler that
// fails, in the order things happened: the page before what its handlers
// did, `changed` false for the second write of the same value.
TEST_F(ScenarioPlay, TraceRecordsFollowThePageItsHandlersAndTheirFailures) {
  // Declared outside the block because the writer refers to it; the block ends the writer before
  // the text is read.
  std::ostringstream trace;
  {
    platform::TraceWriter writer(engine, trace);
    // Frame 1 handles the found page, frame 2 the click, frame 3 the crash and frame 4 the lost
    // page. The crash does not stop the script, so the result is still empty.
    EXPECT_EQ(failureOf("found cat\nframes 1\nclick Book/Go\nframes 1\ncall Book/Board ScBoard crash\nframes 1\n"
                        "lost cat\nframes 1"),
              "");
  }
  std::vector<std::string> got;
  std::istringstream in(trace.str());
  for (std::string line; std::getline(in, line);)
    if (const auto j = nlohmann::ordered_json::parse(line); j["type"] != "log") {
      auto r = j;
      // The time follows from the frame, which stays in the record, so the expected lines can do
      // without it.
      r.erase("time");
      got.push_back(r.dump());
    }
  // ElementsAre wants these records and no others, in this order. The click in frame 2 shows a cat
  // that is already shown, hence "changed" false. Log lines were left out above, so only the
  // failure record speaks of the crash.
  EXPECT_THAT(
      got,
      ::testing::ElementsAre(
          R"({"frame":1,"type":"page","drawn":true,"event":"found","page":"cat","path":"Book/PageCat"})",
          R"({"frame":1,"type":"active","changed":true,"path":"Book/PageCat/Cat","value":true})",
          R"({"frame":2,"type":"click","path":"Book/Go"})",
          R"({"frame":2,"type":"active","changed":false,"path":"Book/PageCat/Cat","value":true})",
          R"({"frame":3,"type":"failure","class":"ScBoard","message":"null reference in ScBoard.crash: 'Missing' is empty or gone","operation":"crash","slot":"Missing"})",
          R"({"frame":4,"type":"page","drawn":false,"event":"lost","page":"cat","path":"Book/PageCat"})",
          R"({"frame":4,"type":"active","changed":true,"path":"Book/PageCat/Cat","value":false})"))
      << trace.str();
}

TEST_F(ScenarioKinds, CopiesFromATemplateAndRemovalsAreTracedInTheFrameTheyTakeEffect) {
  std::ostringstream trace;
  {
    platform::TraceWriter writer(engine, trace);
    // The copy brings an object "Face" with it and one more "Crate" tag, which takes the tagged
    // count from 2 to 3 and back to 2. Both `unplace` calls fall in one frame, and the second must
    // leave no trace.
    EXPECT_EQ(failureOf("frames 1\n"
                        "call Kinds/Placer ScBoard place\n"
                        "frames 1\n"  // frame 2: placed
                        "expect named Cube 1\nexpect named Face 1\nexpect tagged Crate 3\n"
                        "call Kinds/Placer ScBoard unplace\n"
                        "call Kinds/Placer ScBoard unplace\n"  // removing it twice ends it once
                        "frames 1\n"                           // frame 3: removed
                        "expect named Cube 0\nexpect named Face 0\nexpect tagged Crate 2\nexpect gone Cube\n"
                        "frames 1"),
              "");
  }
  const auto objects = recordsOf(trace.str(), "object");
  // Two records though the copy has a child: its root stands for the whole copy, when placed and
  // when removed.
  ASSERT_EQ(objects.size(), 2u) << trace.str();
  // The time is that of the frame's start at sixty frames a second: frame 2 is one step in,
  // 0.016667 s, and frame 3 two steps, 0.033333 s.
  EXPECT_EQ(objects[0].dump(),
            R"({"frame":2,"time":0.016667,"type":"object","event":"placed","path":"Cube","template":"Cube"})");
  EXPECT_EQ(objects[1].dump(), R"({"frame":3,"time":0.033333,"type":"object","event":"removed","path":"Cube"})");
}

// The page names in this scene are those of the hide modes, so the table below reads as the
// meaning of each mode.
TEST_F(ScenarioKinds, EachHideModeDrawsItsPageAsTheTraceSays) {
  struct Mode {
    const char* page;
    bool before, whileFound, afterLost;  // content drawn
  };
  // "always" draws the content only while the page is tracked, "until" hides it up to the first
  // time it is found, and "never" draws it from the start and goes on after the page is lost.
  const std::vector<Mode> modes{{"always", false, true, false}, {"until", false, true, true},
                                {"never", true, true, true}};
  for (const Mode& m : modes) EXPECT_EQ(platform::findPageAnchor(engine, m.page)->contentDrawn(), m.before) << m.page;
  std::ostringstream trace;
  {
    platform::TraceWriter writer(engine, trace);
    // The pages are found in one frame and lost in the next, in the table's order, so the records
    // come as three "found" followed by three "lost".
    EXPECT_EQ(failureOf("found always\nfound until\nfound never\nframes 1\n"
                        "lost always\nlost until\nlost never\nframes 1"),
              "");
  }
  const auto pages = recordsOf(trace.str(), "page");
  // Stops here on a different count, since the loop reads up to index 5.
  ASSERT_EQ(pages.size(), 6u) << trace.str();
  for (std::size_t i = 0; i < modes.size(); ++i) {
    SCOPED_TRACE(modes[i].page);
    EXPECT_EQ(pages[i]["page"], modes[i].page);
    EXPECT_EQ(pages[i]["event"], "found");
    EXPECT_EQ(pages[i]["drawn"], modes[i].whileFound);
    // Three records on is the "lost" record of the same page: for "until", index 1 is found and
    // index 4 is lost.
    EXPECT_EQ(pages[i + 3]["event"], "lost");
    EXPECT_EQ(pages[i + 3]["drawn"], modes[i].afterLost);
    // Compares the anchor itself with the table as well, so the trace cannot agree with the table
    // while the scene does something else.
    EXPECT_EQ(platform::findPageAnchor(engine, modes[i].page)->contentDrawn(), modes[i].afterLost);
  }
}

}  // namespace
