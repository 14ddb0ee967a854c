// Timed routines: when their steps run, how long waits last in game time,
// how they are stopped, how they end with their component, and how a
// failure inside one is contained.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/core/routine.hpp"
#include "platform/runtime/engine.hpp"
#include "test_support.hpp"

namespace {

using enginetest::countOf;
using enginetest::indexOf;
using enginetest::journal;
using enginetest::note;
using enginetest::withPrefix;
using platform::Engine;
using platform::ObjectSlot;
using platform::Routine;
using platform::SceneObject;

// Reads the frame counter at the moment of the call, so a note made after a wait carries the frame
// of the resume. Before the first step the counter is 0, hence notes such as "r@0".
std::string at(const Engine& e) { return "@" + std::to_string(e.frame()); }

// Notes its ticks and runs a one-shot hook from its tick, so a test can
// act at a known point of a frame.
class RtHost : public platform::Component {
  ARBOOK_CLASS(RtHost)

 public:
  // Left empty by these tests, so that following it is the failure the null reference cases look
  // for.
  ObjectSlot Target;
  std::function<void(RtHost&)> tickHook;

  // A member coroutine keeps `this` across its wait, so it depends on routines ending no later
  // than the component they belong to.
  Routine blink() {
    note("blink" + at(engine()));
    co_await platform::nextFrame();
    note("blink:end" + at(engine()));
  }
  Routine reader() {
    note("reader" + at(engine()));
    co_await platform::nextFrame();
    // The slot is empty here, so this step has to end the routine before the next note; the test
    // checks that "reader:unreachable" is absent.
    Target->setActive(false);
    note("reader:unreachable");
  }

 private:
  void onTick() override {
    note("tick:" + object().name() + at(engine()));
    if (tickHook) {
      // The hook is moved out and the member cleared before the call, so it runs once and may
      // itself set a new hook without that being wiped afterwards. The explicit nullptr is needed
      // because a moved-from std::function has an unspecified value.
      auto hook = std::move(tickHook);
      tickHook = nullptr;
      hook(*this);
    }
  }
};

void RtHost::bind(platform::ClassBuilder<RtHost>& b) {
  // The strings given here are the ones the tests rely on: "blink" and "reader" are started by
  // name, and 'Target' appears in the expected null reference messages.
  b.field("Target", &RtHost::Target);
  b.routine("blink", &RtHost::blink).routine("reader", &RtHost::reader);
}

// Notes when a routine's frame is destroyed, finished or not.
struct FrameGuard {
  std::string name;
  // As a local of a coroutine, the guard goes when the body ends, when an exception leaves it, or
  // when the suspended coroutine is destroyed. One note therefore stands for one routine gone,
  // whichever way it went.
  ~FrameGuard() { note("destroyed:" + name); }
};

// Notes "NAME@F" in each of `count` steps, then "NAME:end@F".
Routine stepper(Engine* e, std::string name, int count) {
  // `name` is taken by value so that the coroutine frame owns its copy; a reference could dangle
  // after the first suspension. The engine is a plain pointer and must outlive the routine.
  FrameGuard guard{name};
  for (int i = 0; i < count; ++i) {
    note(name + at(*e));
    // The last counted step waits as well, so the end comes a frame after it: a count of 2 started
    // in frame 1 gives r@1, r@2 and r:end@3.
    co_await platform::nextFrame();
  }
  note(name + ":end" + at(*e));
}

Routine waiter(Engine* e, std::string name, float seconds) {
  FrameGuard guard{name};
  note(name + at(*e));
  co_await platform::waitSeconds(seconds);
  note(name + ":end" + at(*e));
}

class EngineRoutines : public enginetest::EngineTest {
 protected:
  // This runs for every test, so the same class is added to the shared class database repeatedly.
  // The scene text further down refers to RtHost by its name.
  EngineRoutines() { platform::ClassDB::instance().add<RtHost>(); }
  RtHost& host(std::string name, SceneObject* parent = nullptr) {
    return engine.addComponent<RtHost>(engine.createObject(std::move(name), parent));
  }
};

// ---------------------------------------------------------------- when steps run

TEST_F(EngineRoutines, TheFirstStepRunsInsideTheStartCall) {
  RtHost& h = host("Host");
  steps(2);
  // Drops the ticks of frames 1 and 2, so the exact comparison below sees what the start call
  // itself noted, with no engine step in between.
  journal().clear();
  h.startRoutine(stepper(&engine, "r", 2), "r");
  EXPECT_EQ(journal(), std::vector<std::string>{"r@2"});
  EXPECT_EQ(engine.routineCount(), 1u);
}

TEST_F(EngineRoutines, NextFrameResumesInTheRoutinePhaseOfTheFollowingFrame) {
  RtHost& h = host("Host");
  h.tickHook = [this](RtHost& self) { self.startRoutine(stepper(&engine, "r", 2), "r"); };
  steps(4);
  // The order within a frame matters as much as the numbers: r@1 follows its tick because the
  // start call runs it, while r@2 and r:end@3 follow theirs because routines are resumed after the
  // ticks.
  EXPECT_EQ(journal(), (std::vector<std::string>{"tick:Host@1", "r@1", "tick:Host@2", "r@2", "tick:Host@3",
                                                 "r:end@3", "destroyed:r", "tick:Host@4"}));
  EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(EngineRoutines, EveryWaitLastsAtLeastIntoTheNextFrame) {
  // Started from a tick, before the routine phase of the same frame: that
  // phase must not already count the wait as over.
  struct Case {
    const char* name;
    std::function<Routine(Engine*)> make;
  };
  const std::vector<Case> cases{
      {"nextFrame", [](Engine* e) { return stepper(e, "w", 1); }},
      {"zero seconds", [](Engine* e) { return waiter(e, "w", 0.0f); }},
      {"negative seconds", [](Engine* e) { return waiter(e, "w", -1.0f); }},
      {"less than a frame", [](Engine* e) { return waiter(e, "w", 0.001f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal().clear();
    // A fresh engine for each case restarts the frame count at 0, so all four share one expected
    // result: started in frame 1, over in frame 2.
    Engine local;
    local.log().setConsole(false);
    RtHost& h = local.addComponent<RtHost>(local.createObject("Host"));
    h.tickHook = [&](RtHost& self) { self.startRoutine(c.make(&local), "w"); };
    local.step();
    local.step();
    EXPECT_EQ(withPrefix("w"), (std::vector<std::string>{"w@1", "w:end@2"}));
  }
}

TEST_F(EngineRoutines, ARoutineStartedByAnotherRoutineWaitsForTheNextFrameToo) {
  RtHost& h = host("Host");
  struct Outer {
    // All that the routine needs comes in as parameters, which are copied into the coroutine
    // frame. Captures of a lambda would stay in the lambda object and could be gone by the first
    // resume.
    static Routine run(Engine* e, RtHost* h) {
      co_await platform::nextFrame();
      note("outer" + at(*e));
      // This start happens while the engine is resuming routines in frame 1. The new routine joins
      // in the middle of that phase and must not be resumed by it, so its end is expected in frame
      // 2.
      h->startRoutine(stepper(e, "inner", 1), "inner");
    }
  };
  h.startRoutine(Outer::run(&engine, &h), "outer");
  steps(3);
  EXPECT_EQ(withPrefix("inner"), (std::vector<std::string>{"inner@1", "inner:end@2"}));
  EXPECT_EQ(withPrefix("outer"), std::vector<std::string>{"outer@1"});
}

// ---------------------------------------------------------------- waits in game time

struct Resume {
  // Zero means not resumed yet. No real resume can report it, since the wait starts in a tick, in
  // frame 1 at the earliest.
  std::uint64_t frame = 0;
  double time = -1.0;
};

Routine resumeRecorder(Engine* e, float seconds, Resume* out) {
  co_await platform::waitSeconds(seconds);
  out->frame = e->frame();
  out->time = e->time();
}

// Runs a wait of `seconds` started in the tick of frame `startFrame` at a
// fixed step of `step`, and reports when it resumed.
Resume runWait(float step, std::uint64_t startFrame, float seconds) {
  Engine e;
  e.log().setConsole(false);
  e.setFixedStep(step);
  RtHost& h = e.addComponent<RtHost>(e.createObject("Host"));
  Resume r;
  while (e.frame() + 1 < startFrame) e.step();
  // Set after the warm-up loop, which stops one frame short, so the next step is the start frame:
  // for 31 the loop leaves the engine at frame 30.
  h.tickHook = [&](RtHost& self) { self.startRoutine(resumeRecorder(&e, seconds, &r), "wait"); };
  // Bounds the loop so that a wait which fails to end gives back frame 0 and a failed expectation
  // instead of a hang. The spare 5 covers the start frame and rounding in the division.
  const auto limit = static_cast<int>(std::ceil(seconds / step)) + 5;
  for (int i = 0; i < limit && r.frame == 0; ++i) e.step();
  return r;
}

TEST_F(EngineRoutines, FourSecondsEndInTheFirstFrameAtLeastFourSecondsLaterAtAnyFrameRate) {
  struct Case {
    const char* name;
    float step;
    std::uint64_t frame;  // the frame whose time is 4 s
  };
  const std::vector<Case> cases{
      {"60 fps", 1.0f / 60.0f, 241},
      {"30 fps", 1.0f / 30.0f, 121},
      {"50 fps (step not exact in binary)", 1.0f / 50.0f, 201},
      {"25 fps", 1.0f / 25.0f, 101},
  };
  std::vector<double> times;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Resume r = runWait(c.step, 1, 4.0f);
    // The first frame has time 0, so frame N has time (N - 1) * step: 240 steps of 1/60 s put 4 s
    // in frame 241. The float nearest 1/50 is slightly below it, so 200 steps come to just under 4
    // s, yet frame 201 is still required; rounding must not cost a frame.
    EXPECT_EQ(r.frame, c.frame);
    EXPECT_NEAR(r.time, 4.0, 1e-4);
    times.push_back(r.time);
  }
  // The same wait lands on the same game time, within one frame, whatever the rate.
  for (double t : times) EXPECT_LE(std::fabs(t - times.front()), 1.0 / 30.0);
}

TEST_F(EngineRoutines, AWaitCountsFromTheGameTimeAtWhichItWasStarted) {
  struct Case {
    float step;
    std::uint64_t startFrame;
    float seconds;
    // For step 0.25, start frame 3 and a wait of 0.6: the start is at 0.5 s and the end at 1.1 s.
    // Frame 5 is at 1.0 s, too early, and frame 6 at 1.25 s is the first past it.
    std::uint64_t resumeFrame;
  };
  for (const Case& c : {Case{1.0f / 60.0f, 1, 1.0f, 61}, Case{1.0f / 60.0f, 31, 1.5f, 121},
                        Case{0.25f, 3, 0.6f, 6}, Case{0.1f, 5, 0.05f, 6}}) {
    SCOPED_TRACE(::testing::Message() << "step " << c.step << ", start frame " << c.startFrame << ", wait "
                                      << c.seconds);
    const Resume r = runWait(c.step, c.startFrame, c.seconds);
    EXPECT_EQ(r.frame, c.resumeFrame);
    // First frame at or past the end of the wait: the frame before was short of it.
    const double started = static_cast<double>(c.startFrame - 1) * c.step;
    // The slack of 1e-5 lets a resume fall short by rounding alone. The next check takes off one
    // step and demands that the earlier frame was short by more than that slack, which catches a
    // resume one frame late.
    EXPECT_GE(r.time + 1e-5, started + c.seconds);
    EXPECT_LT(r.time - c.step, started + c.seconds - 1e-5);
  }
}

// ---------------------------------------------------------------- stopping

TEST_F(EngineRoutines, StopAllRoutinesStopsOnlyThatComponentsRoutines) {
  RtHost& a = host("A");
  RtHost& b = host("B");
  a.startRoutine(stepper(&engine, "a1", 5), "a1");
  a.startRoutine(waiter(&engine, "a2", 1.0f), "a2");
  b.startRoutine(stepper(&engine, "b1", 5), "b1");
  EXPECT_EQ(engine.routineCount(), 3u);
  engine.step();
  a.stopAllRoutines();
  // The count drops at once, before another step is made.
  EXPECT_EQ(engine.routineCount(), 1u);
  // Cleared after the stop, yet the "destroyed" notes are still expected below: the stopped
  // routines' frames are released in the steps that follow, not inside the stop call.
  journal().clear();
  steps(2);
  EXPECT_EQ(countOf(journal(), "destroyed:a1"), 1);
  EXPECT_EQ(countOf(journal(), "destroyed:a2"), 1);
  EXPECT_EQ(withPrefix("a"), std::vector<std::string>{});
  EXPECT_EQ(withPrefix("b1"), (std::vector<std::string>{"b1@2", "b1@3"}));
  // The component itself goes on and can start routines again.
  a.startRoutine(stepper(&engine, "again", 1), "again");
  engine.step();
  EXPECT_EQ(withPrefix("again"), (std::vector<std::string>{"again@3", "again:end@4"}));
}

// A routine that stops every routine of its own component at step `stopAt`,
// optionally starting a fresh one right after.
Routine selfStopper(Engine* e, RtHost* h, int stopAt, bool restart) {
  FrameGuard guard{"self"};
  for (int i = 0;; ++i) {
    note("self" + at(*e));
    if (i == stopAt) {
      // The routine calling this is itself among those stopped. Its frame must survive until it
      // next suspends, since the code below still uses its parameters and locals; the wait at the
      // end of the loop is then not resumed.
      h->stopAllRoutines();
      note("self:after-stop");
      // Started after the stop, so it must be left out of it even though it belongs to the same
      // component.
      if (restart) h->startRoutine(stepper(e, "fresh", 2), "fresh");
    }
    co_await platform::nextFrame();
  }
}

TEST_F(EngineRoutines, ARoutineCanStopAllRoutinesOfItsOwnComponentFromInsideItself) {
  struct Case {
    const char* name;
    int stopAt;
    bool restart;
    std::vector<std::string> self;
  };
  const std::vector<Case> cases{
      {"in its first step", 0, false, {"self@1", "self:after-stop"}},
      {"in a later step", 2, false, {"self@1", "self@2", "self@3", "self:after-stop"}},
      {"then starting a fresh one", 1, true, {"self@1", "self@2", "self:after-stop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal().clear();
    Engine local;
    local.log().setConsole(false);
    RtHost& h = local.addComponent<RtHost>(local.createObject("Host"));
    h.tickHook = [&](RtHost& self) {
      // Started before the stopper, so it has taken its step in a frame by the time the stop
      // comes. With stopAt 2 it notes frames 1, 2 and 3, which is stopAt + 1 steps.
      self.startRoutine(stepper(&local, "sibling", 10), "sibling");
      self.startRoutine(selfStopper(&local, &self, c.stopAt, c.restart), "self");
    };
    for (int i = 0; i < 6; ++i) local.step();
    EXPECT_EQ(withPrefix("self"), c.self);
    EXPECT_EQ(countOf(journal(), "destroyed:self"), 1);
    // The sibling stopped with it, after the same number of steps.
    EXPECT_EQ(withPrefix("sibling").size(), static_cast<std::size_t>(c.stopAt + 1));
    EXPECT_EQ(countOf(journal(), "destroyed:sibling"), 1);
    if (c.restart) {
      EXPECT_EQ(withPrefix("fresh"), (std::vector<std::string>{"fresh@2", "fresh@3", "fresh:end@4"}));
    }
    EXPECT_EQ(local.routineCount(), 0u);
    // Stopping from inside is an ordinary end, so nothing may be logged for it.
    EXPECT_EQ(local.log().entries().size(), 0u);
  }
}

// ---------------------------------------------------------------- ending with the component

TEST_F(EngineRoutines, RoutinesEndWhenTheirComponentsObjectIsRemoved) {
  struct Case {
    const char* name;
    bool removeParent;
  };
  for (const Case& c : {Case{"the object", false}, Case{"its parent", true}}) {
    SCOPED_TRACE(c.name);
    journal().clear();
    Engine local;
    local.log().setConsole(false);
    SceneObject& parent = local.createObject("Parent");
    RtHost& h = local.addComponent<RtHost>(local.createObject("Host", &parent));
    h.startRoutine(stepper(&local, "r", 100), "r");
    // Neither this wait nor the 100 steps above can run out in three frames, so a "destroyed" note
    // has to come from the removal.
    h.startRoutine(waiter(&local, "w", 100.0f), "w");
    local.step();
    h.tickHook = [&](RtHost& self) { local.remove(c.removeParent ? &parent : &self.object()); };
    local.step();  // frame 2: removed in the tick, still stepped, then ended
    EXPECT_EQ(withPrefix("r"), (std::vector<std::string>{"r@0", "r@1", "r@2"}));
    // Checked with no further step: the removal releases the routines within the frame in which it
    // was asked for.
    EXPECT_EQ(countOf(journal(), "destroyed:r"), 1);
    EXPECT_EQ(countOf(journal(), "destroyed:w"), 1);
    EXPECT_GT(indexOf(journal(), "destroyed:r"), indexOf(journal(), "r@2"));
    EXPECT_EQ(local.routineCount(), 0u);
    local.step();
    EXPECT_EQ(withPrefix("r").size(), 3u);
  }
}

constexpr const char* kRoutineScene = R"({"objects": [
  {"name": "Local", "components": [{"class": "RtHost"}]},
  {"name": "Keeper", "components": [{"class": "RtHost"}]}
]})";

TEST_F(EngineRoutines, RoutinesEndWithTheirSceneExceptOnObjectsKeptAcrossScenes) {
  openScenes({{"First", kRoutineScene}, {"Second", R"({"objects": [{"name": "Other"}]})"}});
  engine.keepAcrossScenes(*engine.find("Keeper"));
  engine.find("Local")->getComponent<RtHost>()->startRoutine(stepper(&engine, "local", 100), "local");
  engine.find("Keeper")->getComponent<RtHost>()->startRoutine(stepper(&engine, "kept", 100), "kept");
  steps(2);
  // The call only requests the switch. The old scene still gets its routine phase in frame 3,
  // which is why "local@3" is its last note.
  ASSERT_TRUE(engine.switchScene("Second"));
  engine.step();  // frame 3 ends with the switch
  EXPECT_EQ(countOf(journal(), "destroyed:local"), 1);
  EXPECT_EQ(countOf(journal(), "destroyed:kept"), 0);
  EXPECT_EQ(engine.routineCount(), 1u);
  steps(2);
  EXPECT_EQ(withPrefix("local").back(), "local@3");
  EXPECT_EQ(withPrefix("kept").back(), "kept@5");

  // Opening a scene at once ends the routines of the scene it replaces too.
  host("Late").startRoutine(stepper(&engine, "late", 100), "late");
  // No step follows before the checks, so the routine must be gone when this call returns. The
  // scene brings in new RtHost objects, but they start no routines on their own, leaving the kept
  // one as the count of 1.
  engine.openScene("First");
  EXPECT_EQ(countOf(journal(), "destroyed:late"), 1);
  EXPECT_EQ(countOf(journal(), "destroyed:kept"), 0);
  EXPECT_EQ(engine.routineCount(), 1u);
}

TEST_F(EngineRoutines, HidingTheObjectDoesNotPauseItsRoutines) {
  RtHost& h = host("Host");
  h.startRoutine(stepper(&engine, "r", 3), "r");
  // Hidden after the first step has run in frame 0; the notes must go on through frames 1 to 3 as
  // if nothing had happened.
  h.object().setActive(false);
  steps(3);
  EXPECT_EQ(withPrefix("r"), (std::vector<std::string>{"r@0", "r@1", "r@2", "r:end@3"}));
}

// ---------------------------------------------------------------- failures inside routines

Routine thrower(Engine* e, int failAt) {
  FrameGuard guard{"bad"};
  for (int i = 0;; ++i) {
    note("bad" + at(*e));
    // With failAt 0 this throws inside the start call; with 1 it throws while the engine resumes
    // the routine in a later frame. Both have to be contained.
    if (i == failAt) throw std::runtime_error("boom");
    co_await platform::nextFrame();
  }
}

Routine nullReader(RtHost* h) {
  FrameGuard guard{"bad"};
  // Moves the failure out of the start call and into the engine's step.
  co_await platform::nextFrame();
  h->Target->setActive(false);
}

TEST_F(EngineRoutines, AFailureEndsOnlyTheFailingRoutineAndIsLoggedOnce) {
  struct Case {
    const char* name;
    std::function<void(RtHost&)> start;
    std::string message;
    std::string operation;
    // Stays empty when the failure is not about a slot, as with a thrown exception.
    std::string slot;
  };
  const std::vector<Case> cases{
      {"exception in a later step", [](RtHost& h) { h.startRoutine(thrower(&h.engine(), 1), "countdown"); },
       "error in RtHost.countdown: boom", "countdown", ""},
      {"exception in the first step", [](RtHost& h) { h.startRoutine(thrower(&h.engine(), 0), "countdown"); },
       "error in RtHost.countdown: boom", "countdown", ""},
      {"empty slot", [](RtHost& h) { h.startRoutine(nullReader(&h), "fetch"); },
       "null reference in RtHost.fetch: 'Target' is empty or gone", "fetch", "Target"},
      {"unnamed routine", [](RtHost& h) { h.startRoutine(thrower(&h.engine(), 0)); },
       "error in RtHost.routine: boom", "routine", ""},
      {"registered routine", [](RtHost& h) { EXPECT_TRUE(h.startRoutine("reader")); },
       "null reference in RtHost.reader: 'Target' is empty or gone", "reader", "Target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal().clear();
    Engine local;
    local.log().setConsole(false);
    // Declared after the engine and so destroyed before it, which is why it is removed as an
    // observer at the end of the case.
    enginetest::Recorder rec;
    local.addObserver(&rec);
    RtHost& h = local.addComponent<RtHost>(local.createObject("Host"));
    local.step();
    // Started in frame 1 with 4 steps, so it ends in frame 5, well after the failure beside it.
    // The five steps below reach frame 6, where the tick is checked.
    h.startRoutine(stepper(&local, "good", 4), "good");
    // A failure in the first step happens within this call, and the caller must not see the
    // exception.
    EXPECT_NO_THROW(c.start(h));
    for (int i = 0; i < 5; ++i) local.step();
    std::vector<std::string> lines;
    for (const auto& e : local.log().entries()) lines.push_back(e.message);
    EXPECT_EQ(lines, std::vector<std::string>{c.message});
    ASSERT_EQ(rec.failures.size(), 1u);
    EXPECT_EQ(rec.failures[0].className, "RtHost");
    EXPECT_EQ(rec.failures[0].operation, c.operation);
    EXPECT_EQ(rec.failures[0].slot, c.slot);
    // The other routine of the same component and the component's ticks went on.
    EXPECT_EQ(withPrefix("good:end"), std::vector<std::string>{"good:end@5"});
    EXPECT_EQ(countOf(journal(), "tick:Host@6"), 1);
    EXPECT_EQ(countOf(journal(), "reader:unreachable"), 0);
    EXPECT_EQ(local.routineCount(), 0u);
    local.removeObserver(&rec);
  }
}

// ---------------------------------------------------------------- by name

TEST_F(EngineRoutines, ARoutineRegisteredByNameStartsByThatName) {
  RtHost& h = host("Host");
  engine.step();
  // Starting by name also runs the first step at once, in frame 1.
  EXPECT_TRUE(h.startRoutine("blink"));
  engine.step();
  EXPECT_EQ(withPrefix("blink"), (std::vector<std::string>{"blink@1", "blink:end@2"}));
  EXPECT_TRUE(errors().empty());
}

TEST_F(EngineRoutines, AnUnknownRoutineNameIsLoggedAndStartsNothing) {
  RtHost& h = host("Host");
  EXPECT_FALSE(h.startRoutine("blnk"));
  EXPECT_EQ(errors(), std::vector<std::string>{"RtHost has no routine named 'blnk'"});
  EXPECT_EQ(engine.routineCount(), 0u);
  // A wrong name is an error in the log and a false result, but observers get no failure report,
  // as no routine ever ran.
  EXPECT_TRUE(recorder.failures.empty());
}

}  // namespace
