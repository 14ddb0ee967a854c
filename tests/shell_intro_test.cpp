// The intro's timetable: which animation states start and which overlays go,
// when, in game time, at several frame rates; leaving the intro early; and
// the intro of the bundled content.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "platform/components/animation.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "shell/intro.hpp"

namespace {

using platform::SceneObject;

// Plays are recorded while a frame runs and removals after it, so within one frame a "play" entry
// comes before a "gone" one.
struct Event {
  double time;
  std::string what;  // "play STATE" or "gone OBJECT"
};

// Collects the states played and the failures reported.
class Journal : public platform::EngineObserver {
 public:
  explicit Journal(platform::Engine& engine) : engine_(engine) {}
  void onRecord(std::string_view type, const nlohmann::json& d) override {
    if (type == "animation") events.push_back({engine_.time(), "play " + d["state"].get<std::string>()});
  }
  void onFailure(const platform::Failure& f) override {
    // Reads as class, operation and slot, such as "AnimationController.Intro AnimObj", which the
    // tests compare whole.
    failures.push_back(fmt::format("{}.{} {}", f.className, f.operation, f.slot));
  }
  void onLog(platform::LogLevel level, std::string_view message) override {
    if (level == platform::LogLevel::Warning) warnings.emplace_back(message);
  }
  std::vector<Event> events;
  std::vector<std::string> failures;
  std::vector<std::string> warnings;

 private:
  platform::Engine& engine_;
};

// The intro scene of tests/data/shell/intro: a controller on "Director"
// playing on "Player", and the overlays "Overlays/Finish" and
// "Overlays/FirstScreen" carrying their tags.
class IntroTest : public ::testing::Test {
 protected:
  // The journal keeps a reference to the engine, so `engine` must stay declared before `journal`:
  // members are built in declaration order and destroyed in reverse.
  IntroTest() : journal(engine) {
    arbook::registerAllClasses();
    engine.log().setConsole(false);
    engine.setContent(std::make_shared<platform::Content>(
        platform::Content::load(std::string(ARBOOK_TEST_DATA) + "/shell/intro")));
    engine.openScene("Intro");
    // Added after the scene is opened, so the journal holds only what is reported from here on.
    engine.addObserver(&journal);
    controller = engine.find("Director")->getComponent<arbook::shell::AnimationController>();
    finish = engine.find("Overlays/Finish");
    firstScreen = engine.find("Overlays/FirstScreen");
    overlays = {{finish, "Finish"}, {firstScreen, "FirstScreen"}};
  }
  // This body runs before any member is destroyed, so the journal is taken off the engine while
  // both still exist.
  ~IntroTest() override { engine.removeObserver(&journal); }

  // Runs frames for `seconds` of game time, noting when each overlay goes.
  void run(double seconds) {
    // Only whole frames run, so the end may be overshot by less than one: at 0.7 s a frame, 8 s
    // takes 12 frames, or 8.4 s.
    const double until = engine.time() + seconds;
    while (engine.time() < until) {
      engine.step();
      for (auto& [ref, name] : overlays)
        if (!name.empty() && !ref.get()) {
          journal.events.push_back({engine.time(), "gone " + name});
          // An emptied name marks the overlay as noted, so later frames don't record it again.
          name.clear();
        }
    }
  }

  platform::Engine engine;
  Journal journal;
  arbook::shell::AnimationController* controller = nullptr;
  // Plain pointers, usable only while the objects live; run() watches the same overlays through
  // ObjectRef, whose get() turns null once they are gone.
  SceneObject* finish = nullptr;
  SceneObject* firstScreen = nullptr;
  // Overlays watched by run(), with the name noted when one goes.
  std::vector<std::pair<platform::ObjectRef, std::string>> overlays;
};

// ---------------------------------------------------------------- the timetable

// Each step waits from its own frame; a step is late by less than a frame.
struct Step {
  double wait;  // after the previous step
  std::vector<std::string> does;
};
const std::vector<Step> kTimetable = {
    {0.0, {"play LogoAnim", "play TextAnim"}},
    {4.0, {"play LogoAnimFade"}},
    {1.0, {"play FirstScreenAnim", "gone Finish"}},
    {1.2, {"gone FirstScreen"}},
};

class IntroTimetable : public IntroTest, public ::testing::WithParamInterface<float> {};

TEST_P(IntroTimetable, KeepsItsWaitsInGameTimeAtAnyFrameRate) {
  const float dt = GetParam();
  engine.setFixedStep(dt);
  run(8.0);

  const std::vector<Event>& events = journal.events;
  // Index of the next event not yet matched; it moves through the journal in step with the
  // timetable.
  std::size_t at = 0;
  double previous = 0.0;
  for (const Step& step : kTimetable) {
    // Must be an ASSERT, since the lines below index `events` up to this bound.
    ASSERT_LE(at + step.does.size(), events.size()) << "missing " << step.does.front();
    const double when = events[at].time;
    // A tolerance for rounding in the summed frame times.
    EXPECT_GE(when, previous + step.wait - 1e-5) << step.does.front();
    // Strictly less: a step has to run in the first frame at or past its due time, and one whole
    // frame late fails.
    EXPECT_LT(when, previous + step.wait + dt) << step.does.front();
    for (const std::string& what : step.does) {
      EXPECT_EQ(events[at].what, what);
      EXPECT_DOUBLE_EQ(events[at].time, when) << what << " runs in the same frame as " << step.does.front();
      ++at;
    }
    // The next wait counts from the frame this step really ran in, so lateness carried over from
    // earlier steps isn't held against later ones.
    previous = when;
  }
  EXPECT_EQ(at, events.size()) << "something ran after the last step";
  EXPECT_TRUE(journal.failures.empty());
  EXPECT_TRUE(journal.warnings.empty());
  EXPECT_EQ(engine.routineCount(), 0u);
}

// The cast drops the fraction, so 1/60 s is named "16ms"; two lengths that cut to the same number
// would clash as test names.
INSTANTIATE_TEST_SUITE_P(FrameLengths, IntroTimetable, ::testing::Values(1.0f / 60.0f, 0.1f, 0.03f, 0.25f, 0.7f),
                         [](const auto& info) { return fmt::format("{}ms", static_cast<int>(info.param * 1000)); });

TEST_F(IntroTest, LeavingTheSceneEndsTheIntroAndNoLaterStepReachesTheNextScene) {
  // Stops inside the 4 s wait that follows the first two animations, with the intro's routine
  // still pending.
  run(2.0);
  ASSERT_TRUE(engine.switchScene("Elsewhere"));
  run(1.0 / 60.0);
  ASSERT_EQ(engine.sceneName(), "Elsewhere");
  // Counted after the switch, because run() also notes the old scene's overlays as gone. The 10 s
  // that follow outlast the 4.2 s the intro had left.
  const std::size_t played = journal.events.size();
  run(10.0);
  // The next scene has objects with both tags; neither is touched.
  EXPECT_NE(engine.find("Root/Finish"), nullptr);
  EXPECT_NE(engine.find("Root/FirstScreen"), nullptr);
  EXPECT_EQ(journal.events.size(), played);
  EXPECT_EQ(engine.routineCount(), 0u);
}

// ---------------------------------------------------------------- what it needs

TEST_F(IntroTest, WithoutAnAnimationPlayerTheIntroStopsAtOnceAndTheOverlaysStay) {
  struct Case {
    const char* animObj;  // path, or null for an empty slot
    const char* failure;
  };
  for (const Case& c : {Case{nullptr, "AnimationController.Intro AnimObj"},
                        Case{"Bare", "AnimationController.Intro the AnimationPlayer on 'Bare'"}}) {
    SCOPED_TRACE(c.animObj ? c.animObj : "empty");
    engine.openScene("Intro");
    // These refs belong to the scene the constructor opened; left in, run() would note them as
    // gone and the check for no events would fail.
    overlays.clear();
    journal.events.clear();
    journal.failures.clear();
    // Looked up afresh because `controller` points into the earlier scene, and set before the
    // first frame, when the intro starts.
    engine.find("Director")->getComponent<arbook::shell::AnimationController>()->AnimObj =
        c.animObj ? engine.find(c.animObj) : nullptr;
    // Longer than the 6.2 s timetable, so a step that still ran would show up.
    run(7.0);
    EXPECT_EQ(journal.failures, (std::vector<std::string>{c.failure}));
    EXPECT_TRUE(journal.events.empty());
    EXPECT_NE(engine.find("Overlays/Finish"), nullptr);
    EXPECT_NE(engine.find("Overlays/FirstScreen"), nullptr);
  }
}

TEST_F(IntroTest, AMissingOverlayIsReportedAndTheIntroGoesOn) {
  finish->setActive(false);  // the tag lookup only finds shown objects
  run(7.0);
  EXPECT_EQ(journal.warnings,
            (std::vector<std::string>{"AnimationController on 'Director': no shown object is tagged 'Finish', nothing removed"}));
  EXPECT_NE(engine.find("Overlays/Finish"), nullptr);
  EXPECT_EQ(engine.find("Overlays/FirstScreen"), nullptr);
  EXPECT_TRUE(journal.failures.empty());
}

// ---------------------------------------------------------------- the bundled intro

TEST(BundledIntro, PlaysLogoAndTextTogetherAndHasEveryState) {
  arbook::registerAllClasses();
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(std::make_shared<platform::Content>(
      platform::Content::load(std::string(ARBOOK_SOURCE_DIR) + "/content")));
  engine.openScene("Intro");
  engine.step();
  // Searches the whole scene, so the content may put the controller on any object. The stack takes
  // the last child first, so with several controllers the one found need not be first in tree
  // order.
  const auto* controller = [&]() -> const arbook::shell::AnimationController* {
    for (SceneObject* root : engine.roots()) {
      std::vector<SceneObject*> stack{root};
      while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        if (auto* c = o->getComponent<arbook::shell::AnimationController>()) return c;
        stack.insert(stack.end(), o->children().begin(), o->children().end());
      }
    }
    return nullptr;
  }();
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(controller->AnimObj.get(), nullptr);
  const auto* player = controller->AnimObj->getComponent<platform::AnimationPlayer>();
  ASSERT_NE(player, nullptr);

  std::vector<std::string> names;
  int logoLayer = -1, textLayer = -1;
  for (const platform::AnimationState& s : player->states) {
    names.push_back(s.name);
    if (s.name == "LogoAnim") logoLayer = s.layer;
    if (s.name == "TextAnim") textLayer = s.layer;
  }
  for (const char* state : {"LogoAnim", "TextAnim", "LogoAnimFade", "FirstScreenAnim"})
    EXPECT_NE(std::find(names.begin(), names.end(), state), names.end()) << state;
  // A layer is asked for a single playing state, so the two animations need separate layers to run
  // together.
  EXPECT_NE(logoLayer, textLayer);
  EXPECT_EQ(player->playing(logoLayer), "LogoAnim");
  EXPECT_EQ(player->playing(textLayer), "TextAnim");
  // The tag lookup finds only shown objects, so this also requires both overlays to be active once
  // the intro has started.
  EXPECT_NE(engine.findWithTag("Finish"), nullptr);
  EXPECT_NE(engine.findWithTag("FirstScreen"), nullptr);
  EXPECT_EQ(engine.failureCount(), 0u);
}

}  // namespace
