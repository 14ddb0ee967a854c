// The test and demo fixtures beside the animals books: ADTesting, which shows
// six animals for five seconds of game time as its scene starts, and
// Demoactivation, which places and swaps copies of stored templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "books/animals/register.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace {

using platform::Component;
using platform::ObjectSlot;
using platform::SceneObject;

// The tests load three folders through this helper: "store", "cube-only" and "no-templates".
// ARBOOK_TEST_DATA has to be defined by the build as the root of the test data.
std::filesystem::path dataDir(std::string_view name) {
  return std::filesystem::path(ARBOOK_TEST_DATA) / "animals2" / name;
}

// Splits on any run of whitespace, newlines included, so an expected journal can be written as one
// string and compared whole. Empty text gives an empty vector.
std::vector<std::string> words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One journal of what happened, in order: "+Bat" and "-Bat" for shows and
// hides that changed a flag, log lines as written, "!" + slot for a failure.
class Journal : public platform::EngineObserver {
 public:
  // Registration here is paired with removal in the destructor on the same engine, so the engine
  // has to outlive its journal.
  explicit Journal(platform::Engine& e) : engine_(e) { engine_.addObserver(this); }
  ~Journal() override { engine_.removeObserver(this); }
  // A write that repeats the current value leaves no entry, so the entries read as real
  // transitions only.
  void onActiveWrite(const SceneObject& o, bool value, bool changed) override {
    if (changed) entries.push_back((value ? "+" : "-") + o.name());
  }
  // Error lines are left out because a failed slot or call is already journalled by onFailure.
  // Other lines also get the game time at which they were logged.
  void onLog(platform::LogLevel level, std::string_view message) override {
    if (level != platform::LogLevel::Error) {
      entries.emplace_back(message);
      times.emplace_back(std::string(message), engine_.time());
    }
  }
  void onFailure(const platform::Failure& f) override {
    entries.push_back("!" + f.slot);
    failures.push_back(f);
  }
  // Gives the time of the first matching line. A line not logged yet gives -1.0, which lies below
  // any game time, so callers can test for "< 0.0".
  double timeOf(std::string_view line) const {
    for (const auto& [m, t] : times)
      if (m == line) return t;
    return -1.0;
  }

  std::vector<std::string> entries;
  // Holds log lines only. Clearing entries does not clear this list.
  std::vector<std::pair<std::string, double>> times;
  std::vector<platform::Failure> failures;

 private:
  platform::Engine& engine_;
};

// These words serve both as ADTesting's slot names and as object names under Animals, in the order
// the slots are declared. The spelling has to match the registered fields, CapeBufflo included.
constexpr std::string_view kSix = "Elephant Bat Beagle Camel CaneCorso CapeBufflo";

// ---------------------------------------------------------------- ADTesting

class ADTestingFixture : public ::testing::Test {
 protected:
  // Everything is built before the first step, so the routine that starts with the scene finds all
  // six slots filled. Classes are registered first because the lookup of ADTesting by name depends
  // on it.
  ADTestingFixture() {
    arbook::registerAnimalsClasses();
    engine.log().setConsole(false);
    SceneObject& holder = engine.createObject("Testing");
    SceneObject& animals = engine.createObject("Animals");
    tester = &engine.addComponent(holder, *platform::ClassDB::instance().find("ADTesting"));
    for (const std::string& name : words(kSix)) {
      SceneObject& o = engine.createObject(name, &animals);
      // Starting hidden makes the later show a real change, which the journal records only then.
      o.setActive(false);
      slot(name) = ObjectSlot(&o);
    }
    // The journal is already observing during construction, so the hides made by this setup are
    // dropped here.
    journal.entries.clear();
  }
  // Reaches the component's field by its registered name and casts the untyped address. The name
  // must belong to a field that is an ObjectSlot, and tester must already be set.
  ObjectSlot& slot(std::string_view name) {
    return *static_cast<ObjectSlot*>(tester->classInfo().field(name)->address(tester));
  }
  // Reads the object's own flag, looked up by path, so it still answers after a slot that named
  // the object has been emptied.
  bool shown(std::string_view name) { return engine.find("Animals/" + std::string(name))->activeSelf(); }
  // Runs frames of `dt` seconds until game time has reached `seconds`.
  void runUntil(double seconds, float dt) {
    while (engine.time() + 1e-9 < seconds) engine.step(dt);
  }

  // Declared before journal, so it is constructed first and destroyed last. The journal's
  // destructor still needs a live engine to unregister from.
  platform::Engine engine;
  Journal journal{engine};
  Component* tester = nullptr;
};

// Compares the registered names as a list, so a renamed, missing or reordered slot fails as well
// as an extra one.
TEST_F(ADTestingFixture, OffersNothingToCallAndFillsSixSlotsInOrder) {
  const platform::ClassInfo& info = tester->classInfo();
  std::vector<std::string> fields;
  for (const platform::FieldInfo& f : info.fields) {
    fields.push_back(f.name);
    EXPECT_TRUE(f.settable) << f.name;
  }
  EXPECT_EQ(fields, words(kSix));
  EXPECT_TRUE(info.handlers.empty());
}

class ADTestingTiming : public ADTestingFixture, public ::testing::WithParamInterface<float> {};

// Frame times are multiples of dt, so the wait ends at the first multiple that reaches five
// seconds. With frames of 0.7 that is about 5.6, since 4.9 is too early, and 5.6 is under the
// limit of 5.7.
TEST_P(ADTestingTiming, ShowsTheSixSaysHelloAndFiveSecondsOfGameTimeLaterByeByeAndHidesThem) {
  const float dt = GetParam();
  engine.step(dt);  // the scene-start step runs the routine's first part
  EXPECT_EQ(journal.entries, words("+Elephant +Bat +Beagle +Camel +CaneCorso +CapeBufflo Hello"));
  // The ten second cap ends the loop if ByeBye does not come. In that case bye stays -1.0 and the
  // lower bound below fails instead of the test hanging.
  while (journal.timeOf("ByeBye") < 0.0 && engine.time() < 10.0) {
    for (const std::string& name : words(kSix)) ASSERT_TRUE(shown(name)) << name << " at " << engine.time();
    engine.step(dt);
  }
  const double hello = journal.timeOf("Hello");
  const double bye = journal.timeOf("ByeBye");
  // The first step runs at game time zero, before its dt counts.
  EXPECT_DOUBLE_EQ(hello, 0.0);
  // The small tolerance absorbs rounding from adding up float frame lengths.
  EXPECT_GE(bye - hello, 5.0 - 1e-6);
  EXPECT_LT(bye - hello, 5.0 + dt) << "ByeBye comes in the first frame after five seconds";
  EXPECT_EQ(journal.entries, words("+Elephant +Bat +Beagle +Camel +CaneCorso +CapeBufflo Hello "
                                   "ByeBye -Elephant -Bat -Beagle -Camel -CaneCorso -CapeBufflo"));
  EXPECT_TRUE(journal.failures.empty());
  // A routine that has run to its end is no longer counted by the engine.
  EXPECT_EQ(engine.routineCount(), 0u);
}

// Uneven frame lengths must not shift the wait: it counts game time.
INSTANTIATE_TEST_SUITE_P(FrameLengths, ADTestingTiming, ::testing::Values(1.0f / 60.0f, 0.02f, 0.3f, 0.7f));

// The slot is emptied before the first step, so the show pass stops at the fourth animal.
// CaneCorso and CapeBufflo are not reached, and neither is Hello.
TEST_F(ADTestingFixture, AnEmptySlotWhileShowingEndsTheRoutineBeforeEitherLine) {
  slot("Camel") = ObjectSlot();
  engine.step();
  // Six seconds is past the wait, so a ByeBye from a routine that had survived would show up in
  // the journal.
  runUntil(6.0, 0.1f);
  EXPECT_EQ(journal.entries, words("+Elephant +Bat +Beagle !Camel"));
  ASSERT_EQ(journal.failures.size(), 1u);
  EXPECT_EQ(journal.failures[0].className, "ADTesting");
  EXPECT_EQ(journal.failures[0].operation, "ShowAndHide");
  EXPECT_TRUE(shown("Elephant")) << "never hidden";
  EXPECT_EQ(engine.routineCount(), 0u);
}

// The first step completes the show pass with full slots. The routine reads the slots again when
// it hides, so emptying one during the wait breaks only the second pass.
TEST_F(ADTestingFixture, AnEmptySlotWhileHidingLeavesTheRestShown) {
  engine.step();
  slot("Camel") = ObjectSlot();  // emptied during the wait
  runUntil(6.0, 0.1f);
  EXPECT_EQ(journal.entries, words("+Elephant +Bat +Beagle +Camel +CaneCorso +CapeBufflo Hello "
                                   "ByeBye -Elephant -Bat -Beagle !Camel"));
  // Only the slot was cleared. The Camel object still exists and keeps the flag set by the show
  // pass.
  EXPECT_TRUE(shown("Camel"));
  EXPECT_TRUE(shown("CaneCorso"));
  EXPECT_TRUE(shown("CapeBufflo"));
}

// Two half-second steps leave the routine inside its five second wait when the scene changes. The
// twenty steps that follow cover ten seconds, twice the wait, so a surviving routine would have
// had time to speak.
TEST(ADTestingScene, ASceneThatEndsDuringTheWaitNeverSaysByeBye) {
  arbook::registerAnimalsClasses();
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(dataDir("store"))));
  Journal journal(engine);
  engine.openScene("Testing");
  engine.step(0.5f);
  engine.step(0.5f);
  EXPECT_TRUE(engine.find("Animals/CapeBufflo")->activeSelf());
  ASSERT_TRUE(engine.switchScene("Other"));
  for (int i = 0; i < 20; ++i) engine.step(0.5f);
  EXPECT_EQ(engine.sceneName(), "Other");
  EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(), "Hello"), 1);
  EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(), "ByeBye"), 0);
  EXPECT_TRUE(journal.failures.empty());

  // Each start of the scene runs the routine again.
  engine.openScene("Testing");
  engine.step(0.5f);
  EXPECT_EQ(std::count(journal.entries.begin(), journal.entries.end(), "Hello"), 2);
}

// ---------------------------------------------------------------- Demoactivation

class DemoactivationFixture : public ::testing::Test {
 protected:
  // A scene-less engine on the content folder `folder`, with a Demoactivation
  // that has run its scene-start step.
  void open(std::string_view folder) {
    // Content is set before the step, because the component copies a template from the store when
    // it starts. The pose, name and template tests all rely on that step having run.
    arbook::registerAnimalsClasses();
    engine.log().setConsole(false);
    engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(dataDir(folder))));
    SceneObject& holder = engine.createObject("Demo");
    demo = &engine.addComponent(holder, *platform::ClassDB::instance().find("Demoactivation"));
    engine.step();
  }
  // Invokes the handler through a Binding, as the engine does, rather than calling a C++ method.
  // The assertion returns from this helper only, so the test goes on after an unknown name.
  void call(std::string_view handler) {
    const platform::HandlerInfo* h = demo->classInfo().handler(handler);
    ASSERT_NE(h, nullptr) << handler;
    engine.invoke(platform::Binding{platform::ObjectRef(&demo->object()), demo, h});
  }
  // Reads the slot through the class info, since the field is private. A slot that was never set
  // and one whose object is gone both read as null.
  SceneObject* temp() { return static_cast<const ObjectSlot*>(demo->classInfo().field("temp")->address(demo))->get(); }
  // The scene's top-level objects named `name`.
  int roots(std::string_view name) const {
    // Counts by name, so two copies left side by side would give 2. The tests step the engine
    // after a removal before they count.
    return static_cast<int>(std::count_if(engine.roots().begin(), engine.roots().end(),
                                           [&](const SceneObject* o) { return o->name() == name; }));
  }
  int errors() {
    int n = 0;
    for (const auto& e : engine.log().entries()) n += e.level == platform::LogLevel::Error;
    return n;
  }

  platform::Engine engine;
  Journal journal{engine};
  Component* demo = nullptr;
};

TEST_F(DemoactivationFixture, TempIsPrivateStateAndTheThreeHandlersAreOffered) {
  open("store");
  const platform::FieldInfo* temp = demo->classInfo().field("temp");
  ASSERT_NE(temp, nullptr);
  // A field that is not settable is registered for reading but is not offered for filling.
  EXPECT_FALSE(temp->settable);
  std::vector<std::string> handlers;
  for (const platform::HandlerInfo& h : demo->classInfo().handlers) handlers.push_back(h.name);
  EXPECT_EQ(handlers, words("UnLoadPrefab activate Dactivate"));
}

// The expected position and scale come from the stored template, so a copy reset to the origin or
// to unit scale would fail.
TEST_F(DemoactivationFixture, PlacesACubeAtTheTemplatesOwnPoseWhenTheSceneStarts) {
  open("store");
  ASSERT_EQ(roots("Cube"), 1);
  SceneObject* cube = engine.find("Cube");
  EXPECT_EQ(temp(), cube);
  EXPECT_EQ(cube->parent(), nullptr);
  EXPECT_EQ(cube->position(), platform::Vec3(1, 2, 3));
  EXPECT_EQ(cube->localScale(), platform::Vec3(0.5f));
}

// Each activate removes what temp names and then stores a new copy there. The first call takes
// away the cube and the second takes away the first Inst, which leaves one.
TEST_F(DemoactivationFixture, ActivateTwiceLeavesOneCopyOfInstAndNoCube) {
  open("store");
  call("activate");
  SceneObject* first = temp();
  call("activate");
  engine.step();
  EXPECT_EQ(roots("Cube"), 0);
  EXPECT_EQ(roots("Inst"), 1);
  ASSERT_NE(temp(), nullptr);
  EXPECT_NE(temp(), first);
  EXPECT_EQ(temp()->name(), "Inst");
  EXPECT_NE(temp()->child("Text"), nullptr) << "the whole template is copied";
  EXPECT_TRUE(journal.failures.empty());
}

// UnLoadPrefab runs twice and activate also begins with a removal, so a gone object is removed
// again by two different handlers. Neither may report a failure.
TEST_F(DemoactivationFixture, RemovingWhatIsAlreadyGoneIsHarmless) {
  open("store");
  call("UnLoadPrefab");
  engine.step();
  EXPECT_EQ(roots("Cube"), 0);
  EXPECT_EQ(temp(), nullptr) << "temp still names the removed cube, which reads as gone";
  call("UnLoadPrefab");
  engine.step();
  call("activate");
  engine.step();
  EXPECT_EQ(roots("Inst"), 1);
  EXPECT_EQ(temp(), engine.find("Inst"));
  EXPECT_TRUE(journal.failures.empty());
  EXPECT_EQ(errors(), 0);
}

TEST_F(DemoactivationFixture, DactivateChangesNothing) {
  open("store");
  const std::size_t before = engine.objectCount();
  journal.entries.clear();
  call("Dactivate");
  engine.step();
  EXPECT_EQ(engine.objectCount(), before);
  EXPECT_EQ(temp(), engine.find("Cube"));
  EXPECT_TRUE(journal.entries.empty());
}

// This store has General/Cube but not General/Inst, so the start succeeds and only activate fails.
// It removes the old object before it copies, so the cube is lost although no replacement arrives.
TEST_F(DemoactivationFixture, AMissingTemplateIsTheEnginesErrorAndLeavesTempAlone) {
  open("cube-only");
  SceneObject* cube = temp();
  ASSERT_NE(cube, nullptr);
  call("activate");
  EXPECT_TRUE(engine.log().contains("the template store holds no template 'General/Inst'"));
  ASSERT_EQ(journal.failures.size(), 1u);
  EXPECT_EQ(journal.failures[0].className, "Demoactivation");
  EXPECT_EQ(journal.failures[0].operation, "activate");
  // Compared before the next step, while the removed cube can still be read through temp.
  EXPECT_EQ(temp(), cube) << "nothing new in temp";
  engine.step();
  EXPECT_EQ(roots("Cube"), 0) << "the removal before the failed copy stands";
  EXPECT_EQ(roots("Inst"), 0);
  call("UnLoadPrefab");
  engine.step();
  EXPECT_EQ(journal.failures.size(), 1u);
}

// The start fails first and activate fails again, which makes two failures. UnLoadPrefab on the
// unset temp adds none.
TEST_F(DemoactivationFixture, WithoutAnyTemplateTheStartFailsAndLaterCallsStayHarmless) {
  open("no-templates");
  EXPECT_TRUE(engine.log().contains("the template store holds no template 'General/Cube'"));
  ASSERT_EQ(journal.failures.size(), 1u);
  EXPECT_EQ(journal.failures[0].operation, "start");
  EXPECT_EQ(temp(), nullptr);
  call("UnLoadPrefab");  // temp was never set
  call("activate");
  engine.step();
  EXPECT_EQ(journal.failures.size(), 2u);
  EXPECT_EQ(temp(), nullptr);
  EXPECT_EQ(engine.objectCount(), 1u) << "only the Demo object";
}

}  // namespace
