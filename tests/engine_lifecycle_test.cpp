// When the engine calls into components: creation, scene start, frame ticks,
// press and release, active flags, and how a failure inside one of those
// calls is contained.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/components/ui.hpp"
#include "platform/core/classdb.hpp"
#include "platform/runtime/engine.hpp"
#include "test_support.hpp"

namespace {

using enginetest::countOf;
using enginetest::indexOf;
using enginetest::journal;
using enginetest::note;
using enginetest::withPrefix;
using platform::ObjectSlot;
using platform::SceneObject;

// Writes every call it gets into the journal under its label (or its
// object's path when the scene data gives none).
class LcProbe : public platform::Component {
  // The class body shows no declaration of bind, yet bind is defined below as a member: the macro
  // has to supply it.
  ARBOOK_CLASS(LcProbe)

 public:
  std::string label;
  std::string spawnIn;  // "start" or "tick": adds a probe to a new object then
  // The handler that scene data can bind. LcFail also calls it directly through its Helper slot.
  void ping() { note("ping:" + name()); }

 private:
  std::string name() const { return label.empty() ? object().path() : label; }
  // With scene data the label is already set here. A probe added by code gets its label after
  // addComponent returns, so its create entry carries the object's path instead.
  void onCreate() override { note("create:" + name()); }
  void onStart() override {
    // The number after the @ is the engine's frame count, which is 1 during the first step.
    note("start:" + name() + "@" + std::to_string(engine().frame()));
    if (spawnIn == "start") spawn();
  }
  void onTick() override {
    note("tick:" + name() + "@" + std::to_string(engine().frame()));
    if (spawnIn == "tick") spawn();
  }
  void onPress() override { note("press:" + name()); }
  void onRelease() override { note("release:" + name()); }
  void spawn() {
    // Cleared first so that a ticking probe makes one object and not one in every frame. The new
    // probe has an empty spawnIn and makes none itself.
    spawnIn.clear();
    SceneObject& o = engine().createObject("Spawned");
    engine().addComponent<LcProbe>(o);
  }
};

void LcProbe::bind(platform::ClassBuilder<LcProbe>& b) {
  // The spellings here are the keys used under "fields" in the scenes below; a changed name makes
  // those scenes refuse to load.
  b.field("label", &LcProbe::label).field("spawnIn", &LcProbe::spawnIn);
  b.handler("ping", &LcProbe::ping);
}

// A class without a frame tick of its own.
class LcStill : public platform::Component {
  // It overrides onStart but not onTick, which is what its class info is expected to show as ticks
  // being false.
  ARBOOK_CLASS(LcStill)

 private:
  void onStart() override { note("start:still"); }
};

void LcStill::bind(platform::ClassBuilder<LcStill>&) {}

// Ticks once, then leaves its ticks out until a press wakes it.
class LcDozer : public platform::Component {
  ARBOOK_CLASS(LcDozer)

 private:
  void onTick() override {
    note("tick:dozer@" + std::to_string(engine().frame()));
    pauseTicks();
  }
  void onPress() override { resumeTicks(); }
};

void LcDozer::bind(platform::ClassBuilder<LcDozer>&) {}

// Spare slots on a second component of the failing object.
class LcSpare : public platform::Component {
  ARBOOK_CLASS(LcSpare)

 public:
  // No scene here fills it. It lets a call in LcFail fail on a slot that belongs to another class.
  ObjectSlot Spare;
};

void LcSpare::bind(platform::ClassBuilder<LcSpare>& b) { b.field("Spare", &LcSpare::Spare); }

// Hides First, reads a slot that is empty, then would hide Last.
class LcFail : public platform::Component {
  ARBOOK_CLASS(LcFail)

 public:
  ObjectSlot First;
  // Left out of the scene data, so it stays empty and reading through it is the failure under
  // test.
  ObjectSlot Missing;
  ObjectSlot Last;
  platform::ComponentSlot<LcProbe> Helper;
  std::string failIn;  // "create", "start", "tick", "press" or "release"; handlers always fail

  // The four handlers differ only in the failing step they pass on; the writes around it are the
  // same, so one set of checks fits them all.
  void run() { writeThrough([&] { Missing->setActive(false); }); }
  void poke() { writeThrough([&] { Helper->ping(); }); }
  // The slot belongs to LcSpare but the running call belongs to LcFail, and the failure is
  // expected under LcFail's name.
  void spare() { writeThrough([&] { object().getComponent<LcSpare>()->Spare->setActive(false); }); }
  // An exception that has nothing to do with a slot: the failure is then expected to name no slot
  // and to carry the exception's own text.
  void boom() { writeThrough([] { throw std::runtime_error("kaboom"); }); }

 private:
  template <class F>
  void writeThrough(F&& failing) {
    // The order is the point of the test. First is hidden before the failure and must stay hidden;
    // the note and the write to Last come after it and must not happen.
    First->setActive(false);
    failing();
    note("after-failure");
    Last->setActive(false);
  }
  void onCreate() override {
    // Each engine call compares failIn with its own name, so a scene picks the one call that
    // fails. With failIn empty none of them does, and the failure has to come from a handler.
    if (failIn == "create") run();
  }
  void onStart() override {
    if (failIn == "start") run();
  }
  void onTick() override {
    if (failIn == "tick") run();
  }
  void onPress() override {
    if (failIn == "press") run();
  }
  void onRelease() override {
    if (failIn == "release") run();
  }
};

void LcFail::bind(platform::ClassBuilder<LcFail>& b) {
  b.field("First", &LcFail::First)
      .field("Missing", &LcFail::Missing)
      .field("Last", &LcFail::Last)
      .field("Helper", &LcFail::Helper)
      .field("failIn", &LcFail::failIn);
  // These names come back in the failure texts: a failure in the handler bound as "poke" is
  // reported as LcFail.poke.
  b.handler("run", &LcFail::run).handler("poke", &LcFail::poke).handler("spare", &LcFail::spare);
  b.handler("boom", &LcFail::boom);
}

class EngineLifecycle : public enginetest::EngineTest {
 protected:
  EngineLifecycle() {
    auto& db = platform::ClassDB::instance();
    db.add<LcProbe>();
    db.add<LcStill>();
    db.add<LcSpare>();
    db.add<LcFail>();
    db.add<LcDozer>();
  }
  SceneObject& at(std::string_view path) {
    SceneObject* o = engine.find(path);
    if (!o) throw std::logic_error("no object " + std::string(path));
    return *o;
  }
};

// ---------------------------------------------------------------- creation and start

constexpr const char* kTwoScenesOne = R"({"objects": [
  {"name": "A", "components": [{"class": "LcProbe", "fields": {"label": "a"}}],
   "children": [{"name": "B", "components": [{"class": "LcProbe", "fields": {"label": "b1"}},
                                             {"class": "LcProbe", "fields": {"label": "b2"}}]}]},
  {"name": "C", "components": [{"class": "LcProbe", "fields": {"label": "c"}}]}
]})";
constexpr const char* kTwoScenesTwo = R"({"objects": [
  {"name": "D", "components": [{"class": "LcProbe", "fields": {"label": "d"}}],
   "children": [{"name": "E", "components": [{"class": "LcProbe", "fields": {"label": "e"}}]}]}
]})";

TEST_F(EngineLifecycle, OpeningASceneCreatesEveryComponentWithItsFieldsBeforeAnyStarts) {
  // Outside a frame the scene opens at once, which is why the journal has its create entries
  // before the first step.
  openScenes({{"One", kTwoScenesOne}});
  // Creation ran at once, in file order, with the scene data's labels in place.
  EXPECT_EQ(journal(), (std::vector<std::string>{"create:a", "create:b1", "create:b2", "create:c"}));
  engine.step();
  const auto& j = journal();
  // create:c is the last creation in file order, so a start found behind it is behind all four.
  const std::ptrdiff_t lastCreate = indexOf(j, "create:c");
  for (const char* s : {"start:a@1", "start:b1@1", "start:b2@1", "start:c@1"}) {
    EXPECT_GT(indexOf(j, s), lastCreate) << s;
  }
  // Every start of the frame comes before its first tick.
  EXPECT_LT(indexOf(j, "start:c@1"), indexOf(j, "tick:a@1"));
}

TEST_F(EngineLifecycle, ASwitchedSceneIsCreatedAtTheEndOfTheFrameAndStartsInTheNext) {
  openScenes({{"One", kTwoScenesOne}, {"Two", kTwoScenesTwo}});
  // Two frames first, so that the old scene's starts are past and its frame 3 holds ticks alone.
  steps(2);
  journal().clear();
  // The result says the switch was accepted; the current scene stays in place until the frame
  // ends.
  ASSERT_TRUE(engine.switchScene("Two"));
  engine.step();  // frame 3: the old scene still ticks, then the switch happens
  EXPECT_EQ(engine.sceneName(), "Two");
  // The exact list also shows what is absent: the new scene neither starts nor ticks in frame 3,
  // although its components already exist.
  EXPECT_EQ(journal(), (std::vector<std::string>{"tick:a@3", "tick:b1@3", "tick:b2@3", "tick:c@3", "create:d",
                                                 "create:e"}));
  // The two scenes share no object names, so a name still found would have to be left over from
  // the old one.
  EXPECT_EQ(engine.find("A"), nullptr);
  EXPECT_EQ(engine.find("C"), nullptr);
  journal().clear();
  engine.step();
  // The frame count runs on across the switch, and both starts come before either tick.
  EXPECT_EQ(journal(), (std::vector<std::string>{"start:d@4", "start:e@4", "tick:d@4", "tick:e@4"}));
}

TEST_F(EngineLifecycle, SceneStartRunsOnceBeforeTheFirstTickThenOneTickPerFrame) {
  SceneObject& o = engine.createObject("Lamp");
  // No label is given, so the entries below use the object's path, "Lamp".
  engine.addComponent<LcProbe>(o);
  EXPECT_EQ(journal(), std::vector<std::string>{"create:Lamp"});
  steps(3);
  EXPECT_EQ(journal(), (std::vector<std::string>{"create:Lamp", "start:Lamp@1", "tick:Lamp@1", "tick:Lamp@2",
                                                 "tick:Lamp@3"}));
}

TEST_F(EngineLifecycle, AClassWithoutATickStartsButIsNeverTicked) {
  SceneObject& o = engine.createObject("Stone");
  auto& still = engine.addComponent<LcStill>(o);
  EXPECT_FALSE(still.classInfo().ticks);
  // add() on a class that is already registered hands back its class info, which serves here as
  // the counterpart whose ticks flag is true.
  EXPECT_TRUE(platform::ClassDB::instance().add<LcProbe>().ticks);
  steps(2);
  EXPECT_EQ(journal(), std::vector<std::string>{"start:still"});
  EXPECT_TRUE(still.started());
}

TEST_F(EngineLifecycle, ComponentsAddedByCodeStartInTheNextStartPhaseAndNeverInTheirOwn) {
  struct Case {
    const char* spawnIn;
    std::vector<std::string> spawned;  // the spawned probe's calls over frames 1 and 2
  };
  const std::vector<Case> cases{
      // made during a start pass: waits for the next frame, not for phase 3
      {"start", {"create:Spawned", "start:Spawned@2", "tick:Spawned@2"}},
      {"tick", {"create:Spawned", "start:Spawned@2", "tick:Spawned@2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spawnIn);
    // The journal is shared by all engines, so what the previous case wrote has to go first.
    journal().clear();
    // An engine of its own makes the frame numbers begin at 1 in both cases, as the expected
    // entries need.
    platform::Engine local;
    local.log().setConsole(false);
    SceneObject& o = local.createObject("Maker");
    // spawnIn is set after the component was created and before the first frame, in time for
    // onStart and onTick to read it.
    local.addComponent<LcProbe>(o).spawnIn = c.spawnIn;
    local.step();
    local.step();
    // Keeps the entries of the new object only; the Maker's own starts and ticks are not part of
    // this comparison.
    std::vector<std::string> spawned;
    for (const auto& e : journal())
      if (e.find(":Spawned") != std::string::npos) spawned.push_back(e);
    EXPECT_EQ(spawned, c.spawned);
  }
}

// Places a copy of the template "Self" (whose object carries another
// Replicator) in its scene-start step, or makes `burst` plain objects.
class LcReplicator : public platform::Component {
  ARBOOK_CLASS(LcReplicator)

 public:
  // Zero, the default, selects the template; any positive number selects that many plain objects.
  int burst = 0;

 private:
  void onStart() override {
    note("start@" + std::to_string(engine().frame()));
    if (burst == 0) {
      // The copy carries a replicator with burst 0 as well, so it does the same when it starts.
      // Growth stays bounded because that start waits for the next frame.
      engine().instantiate(engine().loadTemplate("Self"));
      return;
    }
    // The failure at the limit leaves this loop as an exception, so the remaining rounds are not
    // tried.
    for (int i = 0; i < burst; ++i) engine().createObject("Made");
  }
};

void LcReplicator::bind(platform::ClassBuilder<LcReplicator>& b) { b.field("burst", &LcReplicator::burst); }

// Used both as the scene and as the template, so the object in the scene and each copy behave
// alike.
constexpr const char* kReplicator = R"({"objects": [{"name": "R", "components": [{"class": "LcReplicator"}]}]})";

TEST_F(EngineLifecycle, ATemplateThatPlacesItselfOnStartGrowsOneObjectPerFrame) {
  platform::ClassDB::instance().add<LcReplicator>();
  // The template file must be there before the first step, as onStart loads it by name.
  folder.write("templates/Self.json", kReplicator);
  openScenes({{"Chain", kReplicator}});
  steps(5);
  EXPECT_EQ(journal(), (std::vector<std::string>{"start@1", "start@2", "start@3", "start@4", "start@5"}));
  // Frame 1 starts the scene's own object, which places copy 1; frame 2 starts copy 1, and so on.
  // After 5 frames there are 1 + 5 = 6 objects, and the sixth has not started yet.
  EXPECT_EQ(engine.objectCount(), 6u);
  EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_F(EngineLifecycle, ObjectsMadeByCodeInOneFrameAreCapped) {
  platform::ClassDB::instance().add<LcReplicator>();
  const std::size_t cap = platform::kMaxObjectsPerFrame;
  // Five more than the limit. The first of them fails and ends the loop, so the scene holds its
  // own object and exactly cap new ones.
  const std::string scene = R"({"objects": [{"name": "R", "components": [{"class": "LcReplicator", "fields": {"burst": )" +
                            std::to_string(cap + 5) + "}}]}]}";
  openScenes({{"Burst", scene}});
  engine.step();
  EXPECT_EQ(engine.objectCount(), 1 + cap) << "the call past the cap fails and makes nothing";
  ASSERT_EQ(recorder.failures.size(), 1u);
  EXPECT_EQ(recorder.failures[0].message,
            "error in LcReplicator.start: too many objects made in one frame: the limit is " + std::to_string(cap));
  // The count starts again each frame; objects made outside a frame are not counted.
  for (std::size_t i = 0; i < cap + 5; ++i) engine.createObject("Free");
  // The replicator has already started and makes nothing in this frame. The cap + 5 objects from
  // the loop were made between frames, so no second failure may appear.
  engine.step();
  EXPECT_EQ(recorder.failures.size(), 1u);
}

// ---------------------------------------------------------------- active flags

constexpr const char* kHiddenScene = R"({"objects": [
  {"name": "Shy", "active": false, "components": [{"class": "LcProbe", "fields": {"label": "shy"}}]},
  {"name": "Box", "active": false,
   "children": [{"name": "Inner", "components": [{"class": "LcProbe", "fields": {"label": "inner"}}]}]}
]})";

TEST_F(EngineLifecycle, AComponentOnAHiddenObjectStartsWhenTheObjectIsFirstShown) {
  openScenes({{"Hidden", kHiddenScene}});
  // Three frames pass without a start or a tick: hiding holds back both, but not creation.
  steps(3);
  EXPECT_EQ(journal(), (std::vector<std::string>{"create:shy", "create:inner"}));

  at("Shy").setActive(true);
  engine.step();  // frame 4
  EXPECT_EQ(withPrefix("start:shy"), std::vector<std::string>{"start:shy@4"});
  // The start and the first tick come in the same frame, the one after the object was shown.
  EXPECT_EQ(countOf(journal(), "tick:shy@4"), 1);

  // A hidden parent holds back the child's start even though the child is shown.
  EXPECT_TRUE(at("Box/Inner").activeSelf());
  // The object's own flag is true while the combined one is false, because Box above it is hidden.
  // Starting depends on the combined flag.
  EXPECT_FALSE(at("Box/Inner").activeInHierarchy());
  EXPECT_TRUE(withPrefix("start:inner").empty());
  at("Box").setActive(true);
  engine.step();  // frame 5
  EXPECT_EQ(withPrefix("start:inner"), std::vector<std::string>{"start:inner@5"});

  // Hiding and showing again does not start anything a second time.
  at("Shy").setActive(false);
  // A frame has to run while the object is hidden, or the engine would not see the two writes as
  // separate states.
  engine.step();
  at("Shy").setActive(true);
  engine.step();
  EXPECT_EQ(withPrefix("start:shy").size(), 1u);
}

TEST_F(EngineLifecycle, TicksRunOnlyWhileTheObjectAndAllItsParentsAreShown) {
  SceneObject& parent = engine.createObject("Parent");
  SceneObject& child = engine.createObject("Child", &parent);
  SceneObject& grandchild = engine.createObject("Grand", &child);
  engine.addComponent<LcProbe>(child).label = "child";
  engine.addComponent<LcProbe>(grandchild).label = "grand";
  engine.step();  // frame 1: both start and tick

  // Each row: which object gets which flag before frames 2.. in turn, and
  // whether child and grandchild tick in that frame.
  struct Row {
    SceneObject* target;
    bool value;
    bool childTicks;
    bool grandTicks;
  };
  // The rows build on each other. After row 2 the child's own flag is false, so showing the parent
  // in row 3 brings back no ticks. Showing the child in row 4 brings back both, as the
  // grandchild's own flag was still true.
  const std::vector<Row> rows{
      {&parent, false, false, false},  // hiding the parent stops the whole subtree
      {&child, false, false, false},   // still hidden under the parent
      {&parent, true, false, false},   // parent shown, child itself still hidden
      {&child, true, true, true},      //
      {&grandchild, false, true, false},
      {&grandchild, true, true, true},
  };
  for (const Row& r : rows) {
    r.target->setActive(r.value);
    // Cleared right before the step, so the counts below cover this one frame.
    journal().clear();
    engine.step();
    const std::string f = "@" + std::to_string(engine.frame());
    SCOPED_TRACE("frame " + std::to_string(engine.frame()));
    EXPECT_EQ(countOf(journal(), "tick:child" + f), r.childTicks ? 1 : 0);
    EXPECT_EQ(countOf(journal(), "tick:grand" + f), r.grandTicks ? 1 : 0);
    // Being shown again resumes the ticks but must not run onStart again.
    EXPECT_EQ(withPrefix("start:").size(), 0u);
  }
  EXPECT_TRUE(grandchild.activeSelf());
}

TEST_F(EngineLifecycle, WritingTheFlagItAlreadyHasReportsNoChangeAndChangesNothing) {
  struct Case {
    bool initial;
    bool written;
    bool changed;
  };
  for (const Case& c : {Case{true, true, false}, Case{false, false, false}, Case{true, false, true},
                        Case{false, true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.initial << " <- " << c.written);
    SceneObject& o = engine.createObject("Flag");
    engine.addComponent<LcProbe>(o).label = "flag";
    o.setActive(c.initial);
    // The write that sets the initial flag is reported too, so it is dropped here; the one record
    // counted below then belongs to the write under test.
    recorder.writes.clear();
    journal().clear();
    EXPECT_EQ(o.setActive(c.written), c.changed);
    EXPECT_EQ(o.activeSelf(), c.written);
    ASSERT_EQ(recorder.writes.size(), 1u);  // every write is reported, changed or not
    EXPECT_EQ(recorder.writes[0].path, "Flag");
    EXPECT_EQ(recorder.writes[0].value, c.written);
    EXPECT_EQ(recorder.writes[0].changed, c.changed);
    engine.step();
    // The component has not started before this frame, so the final flag alone decides: Case{true,
    // false, true} gives no start and Case{false, true, true} gives one.
    EXPECT_EQ(withPrefix("start:").size(), c.written ? 1u : 0u);
    // Removal takes effect at the end of a frame, hence the step after it. Otherwise the next case
    // would make a second object named "Flag" beside this one.
    engine.remove(&o);
    engine.step();
  }
}

TEST_F(EngineLifecycle, RepeatedWritesOfTheSameFlagDoNotRestartAStartedComponent) {
  SceneObject& o = engine.createObject("Steady");
  engine.addComponent<LcProbe>(o);
  engine.step();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(o.setActive(true));
  steps(2);
  EXPECT_EQ(withPrefix("start:").size(), 1u);
  // One frame before the writes and two after make 3 ticks.
  EXPECT_EQ(withPrefix("tick:").size(), 3u);
}

TEST_F(EngineLifecycle, APausedTickIsLeftOutUntilResumedAndThenRunsInItsOwnPlaceAgain) {
  SceneObject& dozing = engine.createObject("Dozing");
  engine.addComponent<LcDozer>(dozing);
  engine.addComponent<LcProbe>(dozing).label = "after";
  engine.step();  // frame 1: the dozer ticks once and pauses
  dozing.setActive(false);
  engine.step();
  dozing.setActive(true);  // shown again: still paused
  steps(2);
  EXPECT_EQ(withPrefix("tick:dozer").size(), 1u);
  EXPECT_EQ(withPrefix("tick:after").size(), 3u);
  journal().clear();
  engine.queuePress(dozing);
  engine.step();  // woken in the input phase, ticked in this frame, before the probe
  const std::string f = "@" + std::to_string(engine.frame());
  ASSERT_EQ(countOf(journal(), "tick:dozer" + f), 1);
  EXPECT_LT(indexOf(journal(), "tick:dozer" + f), indexOf(journal(), "tick:after" + f));
  engine.step();
  EXPECT_EQ(withPrefix("tick:dozer").size(), 1u);
}

// ---------------------------------------------------------------- press and release

constexpr const char* kPressScene = R"({"objects": [
  {"name": "Pad",
   "components": [{"class": "LcProbe", "fields": {"label": "pad-a"}}, {"class": "LcProbe", "fields": {"label": "pad-b"}}],
   "children": [{"name": "Knob", "components": [{"class": "LcProbe", "fields": {"label": "knob"}}]}]},
  {"name": "Other", "components": [{"class": "LcProbe", "fields": {"label": "other"}}]},
  {"name": "Hidden", "active": false, "components": [{"class": "LcProbe", "fields": {"label": "hidden"}}]}
]})";

class EnginePressRelease : public EngineLifecycle {
 protected:
  EnginePressRelease() {
    openScenes({{"Press", kPressScene}});
    // Gets the starts out of the way in frame 1, so the first step in a test is frame 2.
    engine.step();
    journal().clear();
  }
  // Leaves out the ticks, which the probes go on writing in every frame.
  std::vector<std::string> reports() const {
    std::vector<std::string> out;
    for (const auto& e : journal())
      if (e.starts_with("press:") || e.starts_with("release:")) out.push_back(e);
    return out;
  }
};

TEST_F(EnginePressRelease, APressReachesEveryComponentOfThePressedObjectOnlyInTheNextFrame) {
  // Only queued: the journal stays empty until the next step delivers it.
  engine.queuePress(at("Pad"));
  EXPECT_TRUE(reports().empty());
  engine.step();
  // Knob, the child of Pad, carries a probe too and is missing here: a press is not passed on to
  // children.
  EXPECT_EQ(reports(), (std::vector<std::string>{"press:pad-a", "press:pad-b"}));
  // Delivered in the input phase, before the frame's ticks.
  EXPECT_LT(indexOf(journal(), "press:pad-b"), indexOf(journal(), "tick:pad-a@2"));
}

TEST_F(EnginePressRelease, TheReleaseGoesToThePressedObject) {
  engine.queuePress(at("Pad"));
  engine.step();
  journal().clear();
  // No object is named. The engine remembers which one was pressed and sends the release there.
  engine.queueRelease();
  engine.step();
  EXPECT_EQ(reports(), (std::vector<std::string>{"release:pad-a", "release:pad-b"}));
  // The press is over: another release reaches nobody.
  journal().clear();
  engine.queueRelease();
  engine.step();
  EXPECT_TRUE(reports().empty());
}

TEST_F(EnginePressRelease, PressAndReleaseQueuedForOneFrameArriveInThatOrder) {
  engine.queuePress(at("Other"));
  engine.queueRelease();
  engine.step();
  EXPECT_EQ(reports(), (std::vector<std::string>{"press:other", "release:other"}));
}

TEST_F(EnginePressRelease, AHiddenObjectGetsNoPressAndLeavesNothingToRelease) {
  // The press is dropped on delivery, and with it the memory of a pressed object, so the release
  // below has nowhere to go.
  engine.queuePress(at("Hidden"));
  engine.step();
  engine.queueRelease();
  engine.step();
  EXPECT_TRUE(reports().empty());
}

TEST_F(EnginePressRelease, AReleaseAfterThePressedObjectEndedReachesNobody) {
  // The press is queued before the removal is asked for. Since the object lives until the frame's
  // end, it still gets the press.
  engine.queuePress(at("Other"));
  engine.remove(&at("Other"));
  engine.step();  // the press comes in the input phase, the removal at the frame's end
  EXPECT_EQ(reports(), std::vector<std::string>{"press:other"});
  EXPECT_EQ(engine.find("Other"), nullptr);
  journal().clear();
  engine.queueRelease();
  engine.step();
  EXPECT_TRUE(reports().empty());
  // The engine must have forgotten the pressed object when it ended; a release sent to it would be
  // an error or worse.
  EXPECT_EQ(engine.failureCount(), 0u);
}

TEST_F(EnginePressRelease, APressAtAScreenPointGoesToTheObjectThePickerFinds) {
  const platform::Vec3 onPad{10, 20, 0}, onNothing{500, 500, 0};
  engine.queuePressAt(onPad);  // no picker yet: nobody is found
  engine.step();
  EXPECT_TRUE(reports().empty());
  // The picker below captures this pointer, which stays good because the scene is not changed
  // during the test.
  SceneObject* pad = &at("Pad");
  // A null result means that nothing lies under the point, and the press is then dropped without a
  // failure.
  engine.setPicker([pad, onPad](const platform::Vec3& p) { return p == onPad ? pad : nullptr; });
  engine.queuePressAt(onNothing);
  engine.step();
  EXPECT_TRUE(reports().empty());
  engine.queuePressAt(onPad);
  engine.step();
  engine.queueRelease();
  engine.step();
  EXPECT_EQ(reports(), (std::vector<std::string>{"press:pad-a", "press:pad-b", "release:pad-a", "release:pad-b"}));
}

// ---------------------------------------------------------------- contained failures

struct FailureCase {
  // Also used as the suffix of the test's name, so it has to be unique and free of spaces.
  std::string name;
  std::string failIn;   // LcFail.failIn, or "" when a handler is clicked
  std::string handler;  // bound to the trigger button
  std::string message;  // the one error line
  // The engine call or handler that was running, as the failure record names it.
  std::string operation;
  // The slot that was read, or empty when the exception did not come from a slot.
  std::string slot;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Missing, Helper and Spare get no value and so stay empty. Watcher stands after Board, so its
// tick shows that the frame went on. The button has two bindings, the failing one first, so the
// ping shows that the event went on.
constexpr const char* kFailScene = R"({"objects": [
  {"name": "First"},
  {"name": "Last"},
  {"name": "Board", "components": [
     {"class": "LcFail", "fields": {"failIn": "@FAILIN@", "First": "First", "Last": "Last"}},
     {"class": "LcSpare"},
     {"class": "LcProbe", "fields": {"label": "board"}}]},
  {"name": "Watcher", "components": [{"class": "LcProbe", "fields": {"label": "watcher"}}]},
  {"name": "Trigger", "components": [{"class": "Button", "fields": {"clicked": [
     {"object": "Board", "class": "LcFail", "handler": "@HANDLER@"},
     {"object": "Watcher", "class": "LcProbe", "handler": "ping"}]}}]}
]})";

// WithParamInterface adds the parameter alone. TestWithParam would bring in testing::Test a second
// time beside the one from EngineLifecycle.
class EngineContainedFailure : public EngineLifecycle, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void open() {
    std::string scene = kFailScene;
    // Replaces the first occurrence of the key, so each placeholder must stand in the scene
    // exactly once; a key that is not found makes replace throw.
    const auto put = [&](const std::string& key, const std::string& value) {
      scene.replace(scene.find(key), key.size(), value);
    };
    put("@FAILIN@", GetParam().failIn);
    // Rows without a handler still need a valid binding for the scene to load. "run" fills the
    // place and is not clicked in those rows.
    put("@HANDLER@", GetParam().handler.empty() ? "run" : GetParam().handler);
    openScenes({{"Fail", scene}});
  }
  // Runs frames until the failure has happened once.
  void provoke() {
    const std::string& when = GetParam().failIn;
    // onCreate ran while the scene was opened, before any frame, so the frame count is still 0
    // afterwards.
    if (when == "create") return;  // already, while opening
    if (when == "start" || when == "tick") {
      engine.step();
      return;
    }
    // Frame 1 takes the starts, so that the click or press meets a running scene.
    engine.step();
    if (when.empty()) {
      auto* button = at("Trigger").getComponent<platform::Button>();
      // Queued and not clicked directly, so that the handler runs inside the next frame, where the
      // engine contains its failure.
      engine.queueAction([button] { button->click(); });
    } else {
      engine.queuePress(at("Board"));
      // For "release" the press needs a frame of its own: pressed in frame 2, released and failing
      // in frame 3.
      if (when == "release") {
        engine.step();
        engine.queueRelease();
      }
    }
    engine.step();
  }
};

TEST_P(EngineContainedFailure, StopsTheCallAtTheFailingReadKeepsEarlierWritesAndLogsOneLine) {
  const FailureCase& c = GetParam();
  open();
  provoke();
  EXPECT_EQ(errors(), std::vector<std::string>{c.message});
  // ASSERT, because the line below reads element 0.
  ASSERT_EQ(recorder.failures.size(), 1u);
  const platform::Failure& f = recorder.failures[0];
  // The same in all rows, also where the empty slot belongs to LcSpare.
  EXPECT_EQ(f.className, "LcFail");
  EXPECT_EQ(f.operation, c.operation);
  EXPECT_EQ(f.slot, c.slot);
  EXPECT_EQ(f.message, c.message);
  EXPECT_EQ(engine.failureCount(), 1u);
  // The write before the failure stands; none after it was made.
  EXPECT_FALSE(at("First").activeSelf());
  // Last is hidden by the line after the failing one, so a flag still true shows that the call
  // stopped there.
  EXPECT_TRUE(at("Last").activeSelf());
  EXPECT_EQ(countOf(journal(), "after-failure"), 0);
  if (c.failIn.empty()) {
    // The next binding of the same event still ran.
    EXPECT_EQ(countOf(journal(), "ping:watcher"), 1);
  }
}

TEST_P(EngineContainedFailure, TheEngineGoesOnWithTheNextComponentAndTheNextFrame) {
  const FailureCase& c = GetParam();
  open();
  provoke();
  const std::string now = "@" + std::to_string(engine.frame());
  // In the "create" row no frame has run yet, so there is no tick to look for.
  if (engine.frame() > 0) {
    // Watcher comes after Board in the scene: it still ticked in the failing frame.
    EXPECT_EQ(countOf(journal(), "tick:watcher" + now), 1);
  }
  // Board's probe comes after LcFail on the same object, and its entry proves that delivery did
  // not stop at the failure.
  if (c.failIn == "press" || c.failIn == "release") {
    // The next component on the same object still got the report.
    EXPECT_EQ(countOf(journal(), c.failIn + ":board"), 1);
  }
  // One frame more: a failing tick comes round again and makes 2 failures, while the other kinds
  // stay at 1.
  engine.step();
  EXPECT_EQ(countOf(journal(), "tick:watcher@" + std::to_string(engine.frame())), 1);
  // A failing tick is not switched off: it fails again in the next frame.
  EXPECT_EQ(recorder.failures.size(), c.failIn == "tick" ? 2u : 1u);
}

// Each row fills either failIn or the handler, not both. The text is built from the other fields:
// "null reference in LcFail.", the operation, then the slot in quotes. The last row has no slot
// and begins with "error in" instead.
INSTANTIATE_TEST_SUITE_P(
    Steps, EngineContainedFailure,
    ::testing::Values(
        FailureCase{"create", "create", "", "null reference in LcFail.create: 'Missing' is empty or gone", "create",
                    "Missing"},
        FailureCase{"start", "start", "", "null reference in LcFail.start: 'Missing' is empty or gone", "start",
                    "Missing"},
        FailureCase{"tick", "tick", "", "null reference in LcFail.tick: 'Missing' is empty or gone", "tick",
                    "Missing"},
        FailureCase{"press", "press", "", "null reference in LcFail.press: 'Missing' is empty or gone", "press",
                    "Missing"},
        FailureCase{"release", "release", "", "null reference in LcFail.release: 'Missing' is empty or gone",
                    "release", "Missing"},
        FailureCase{"bound_handler", "", "run", "null reference in LcFail.run: 'Missing' is empty or gone", "run",
                    "Missing"},
        FailureCase{"component_slot", "", "poke", "null reference in LcFail.poke: 'Helper' is empty or gone", "poke",
                    "Helper"},
        FailureCase{"slot_of_a_neighbour", "", "spare",
                    "null reference in LcFail.spare: 'Spare' is empty or gone", "spare", "Spare"},
        FailureCase{"other_exception", "", "boom", "error in LcFail.boom: kaboom", "boom", ""}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace

namespace {

// Opens another scene from its own frame tick.
class OpensSceneWhileTicking : public platform::Component {
  ARBOOK_CLASS(OpensSceneWhileTicking)

 private:
  void onTick() override {
    enginetest::note("tick");
    // Called inside a frame this only asks for the switch. Were the scene replaced at once, this
    // component would be destroyed while its own onTick is still running.
    engine().openScene("b");
    enginetest::note("after open");  // still alive: the switch waits for the frame's end
  }
};
void OpensSceneWhileTicking::bind(platform::ClassBuilder<OpensSceneWhileTicking>&) {}

class OpenDuringFrame : public enginetest::EngineTest {
 protected:
  // The class has to be registered before openScenes reads the scene that names it.
  OpenDuringFrame() { platform::ClassDB::instance().add<OpensSceneWhileTicking>(); }
};

TEST_F(OpenDuringFrame, OpeningASceneFromATickSwitchesAtTheEndOfThatFrame) {
  // The first scene in the list is the one opened; "b" only has to be in the catalogue for the
  // tick to find.
  openScenes({{"a", R"({"objects": [{"name": "X", "components": [{"class": "OpensSceneWhileTicking"}]}]})"},
              {"b", R"({"objects": [{"name": "Y"}]})"}});
  engine.step();
  // Exactly one tick: the object is gone before a second frame could run it, and the second entry
  // shows that onTick ran to its end.
  EXPECT_EQ(enginetest::journal(), (std::vector<std::string>{"tick", "after open"}));
  EXPECT_EQ(engine.sceneName(), "b");
  EXPECT_EQ(engine.find("X"), nullptr);
  EXPECT_NE(engine.find("Y"), nullptr);
}

}  // namespace
