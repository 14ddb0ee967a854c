// The alphabet book's components: the letter and panel switchboards
// (ActivationController, UI), the sound objects (AnimalsAudion), the joker's
// alternatives (Joker) and the pinned object (Gorilla), and how the book's
// scene wires them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/components/ui.hpp"
#include "platform/core/classdb.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"
#include "switchboard_fixture.hpp"

namespace {

using namespace arbook::boardtest;
using platform::Vec3;

// ---------------------------------------------------------------- the book's names, written out

// Letter slot, ActivationController show and hide, UI open and close.
constexpr std::string_view kLetters = R"(
A a ad Activeaaa Daaa
B b bd Activebbb Dbbb
C c cd Activeccc Dccc
D d dd Activeddd Dddd
E e ed ActiveEEE Deee
F f fd Activefff Dfff
G g gd Activeggg Dggg
H h hd Activehhh Dhhh
I i id ActiveIII DIII
J j jd ActiveJJJ Djjj
K k kd Activekkk Dkkk
L l ld ActiveLLL DLLL
M m md Activemmm Dmmm
N n nd Activennn Dnnn
O o od ActiveOOO Dooo
P p pd Activeppp Dppp
Q q qd ActiveQQQ DQQQ
R r rd ActiveRRR DRRR
S s sd ActiveSSS DSSS
T t td ActiveTTT DTTT
U u ud ActiveUUU DUUU
V v vd ActiveVVV DVVV
W w wd ActiveWWW DWWW
X x xd ActiveXXX DXXX
Y y yd ActiveYYY DYYY
Z z zd ActiveZZZ DZZZ
)";

// The two UI objects that are not panels: slot, open, close.
constexpr std::string_view kUiExtras = R"(
YLight ALightY DLightY
joker AJoker DJoker
)";

// AnimalsAudion: slot, on, off.
constexpr std::string_view kSounds = R"(
Astronaut astronautSoundA astronautSoundD
Bee beeSoundA beeSoundD
Crab crabSoundA crabSoundD
Dino dinoSoundA dinoSoundD
Elephant elephantSoundA elephantSoundD
Frog frogSoundA frogSoundD
Gorilla gorillaSoundA gorillaSoundD
Helicopter helicopSoundA helicopSoundD
Penguin penguinSoundA penguinSoundD
Rhino rhinoSoundA rhinoSoundD
Turtle turtleSoundA turtleSoundD
Voilin violinSoundA violinSoundD
Wolf wolfSoundA wolfSoundD
Zebra zebraSoundA zebraSoundD
Joker JokerSoundA JokerSoundD
Spaceship SpaceshipSoundA SpaceshipSoundD
)";

// Joker: each handler's writes to walk, hiphop, flair, bk1, bk2, in that order.
constexpr std::string_view kJokerWrites = R"(
Walk   1 0 0 0 0
HipHop 0 1 0 0 0
Flair  0 0 1 0 0
BK1    0 0 0 1 0
BK2    0 0 0 0 1
)";
// Column i + 1 of a kJokerWrites row belongs to name i here, because column 0 holds the handler's
// name. The two must be reordered together.
constexpr std::string_view kJokerSlots = "walk hiphop flair bk1 bk2";

using Row = std::vector<std::string>;

std::vector<std::string> column(std::string_view table, std::size_t i) {
  std::vector<std::string> out;
  for (const Row& r : rows(table)) out.push_back(r.at(i));
  return out;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

const platform::ClassInfo& classNamed(std::string_view name) { return registeredClass(name); }

// ---------------------------------------------------------------- engine fixture

// Boards on one object; each board's slots filled with hidden objects of its
// own, named like the slots (the letter slots of ActivationController and UI
// are different objects, as in the book).
class AlphabetBoards : public SwitchboardTest {
 protected:
  AlphabetBoards() : SwitchboardTest(arbook::registerAllClasses, "Boards") {}

  // Hides the base class's addBoard, so the call inside has to be qualified: unqualified lookup
  // would stop at this one-parameter function and reject the second argument.
  Component& addBoard(std::string_view className) { return SwitchboardTest::addBoard(className, Fill::Own); }
};

// ---------------------------------------------------------------- contract with the scene data

struct Contract {
  const char* className;
  std::vector<std::string> slots;     // in declaration order
  std::vector<std::string> handlers;  // in any order
  bool ticks;
};
// GoogleTest finds this by argument-dependent lookup and prints the parameter with it; otherwise
// failure messages would show the struct's raw bytes.
void PrintTo(const Contract& c, std::ostream* os) { *os << c.className; }

std::vector<Contract> contracts() {
  const std::vector<Row> letters = rows(kLetters);
  std::vector<std::string> controller;
  std::vector<std::string> panels;
  for (const Row& r : letters) {
    controller.insert(controller.end(), {r[1], r[2]});
    panels.insert(panels.end(), {r[3], r[4]});
  }
  for (const Row& r : rows(kUiExtras)) panels.insert(panels.end(), {r[1], r[2]});
  // Both boards have the 26 letter slots in this order but place their extra ones differently:
  // Spark follows the letters, joker and YLight precede them. kUiExtras lists YLight first, so its
  // column cannot stand in for the declaration order, and the two names are written out.
  const std::vector<std::string> letterSlots = column(kLetters, 0);
  return {
      {"ActivationController", concat(letterSlots, {"Spark"}), controller, false},
      {"UI", concat({"joker", "YLight"}, letterSlots), panels, false},
      {"AnimalsAudion", column(kSounds, 0), concat(column(kSounds, 1), column(kSounds, 2)), false},
      {"Joker", words(kJokerSlots), column(kJokerWrites, 0), false},
      {"Gorilla", {}, {}, true},
  };
}

const Contract& contractOf(std::string_view className) {
  static const std::vector<Contract> all = contracts();
  for (const Contract& c : all)
    if (className == c.className) return c;
  throw std::invalid_argument("no contract for " + std::string(className));
}

class AlphabetContract : public ::testing::TestWithParam<Contract> {};

TEST_P(AlphabetContract, RegistersItsSlotsInDeclarationOrderAndEveryHandlerByName) {
  const Contract& expected = GetParam();
  const platform::ClassInfo& info = classNamed(expected.className);
  EXPECT_EQ(registeredSlots(info), expected.slots);
  // The order in which handlers are registered is left open, so both sides are sorted; a missing,
  // extra or repeated name still fails. The slots above are compared unsorted, since their order
  // is part of the contract.
  EXPECT_EQ(sorted(registeredHandlers(info)), sorted(expected.handlers));
  EXPECT_EQ(info.ticks, expected.ticks);
}

// contracts() runs here while the tests are being registered. The class name becomes the test's
// suffix, so it has to be unique among the contracts and made of characters GoogleTest accepts in
// a test name.
INSTANTIATE_TEST_SUITE_P(Alphabet, AlphabetContract, ::testing::ValuesIn(contracts()),
                         [](const auto& info) { return std::string(info.param.className); });

TEST(AlphabetContractCounts, MatchTheBook) {
  // Guards the test tables themselves against a lost line.
  EXPECT_EQ(rows(kLetters).size(), 26u);
  EXPECT_EQ(rows(kSounds).size(), 16u);
  EXPECT_EQ(contractOf("UI").handlers.size(), 56u);
  EXPECT_EQ(contractOf("AnimalsAudion").handlers.size(), 32u);
}

// ---------------------------------------------------------------- every handler's writes

struct HandlerCase {
  std::string className;
  std::string handler;
  std::vector<std::string> writes;
  bool value;
};

// Expands the tables to one case per handler: 26 * 4 for the letters, 2 * 2 for the extras and 16
// * 2 for the sounds, 140 in all. Joker's handlers are left out because they write a mix of on and
// off, which a single value cannot express.
std::vector<HandlerCase> handlerCases() {
  std::vector<HandlerCase> out;
  for (const Row& r : rows(kLetters)) {
    out.push_back({"ActivationController", r[1], {r[0], "Spark"}, true});
    out.push_back({"ActivationController", r[2], {r[0], "Spark"}, false});
    out.push_back({"UI", r[3], {r[0]}, true});
    out.push_back({"UI", r[4], {r[0]}, false});
  }
  for (const Row& r : rows(kUiExtras)) {
    out.push_back({"UI", r[1], {r[0]}, true});
    out.push_back({"UI", r[2], {r[0]}, false});
  }
  for (const Row& r : rows(kSounds)) {
    out.push_back({"AnimalsAudion", r[1], {r[0]}, true});
    out.push_back({"AnimalsAudion", r[2], {r[0]}, false});
  }
  return out;
}

class AlphabetHandlers : public AlphabetBoards {
 protected:
  AlphabetHandlers() {
    for (const char* name : {"ActivationController", "UI", "AnimalsAudion", "Joker"}) addBoard(name);
    watch();
  }
};

TEST_F(AlphabetHandlers, EachSwitchboardHandlerWritesItsSlotsInOrder) {
  for (const HandlerCase& c : handlerCases()) {
    SCOPED_TRACE(c.className + "." + c.handler);
    // Start from the opposite state so every write is a change.
    for (const std::string& s : c.writes) object(c.className, s).setActive(!c.value);
    // Cleared after the preparation, so the names compared below come from this handler alone and
    // not from setting the opposite state or from the previous case.
    recorder.clear();
    call(c.className, c.handler);
    EXPECT_EQ(recorder.names(), c.writes);
    for (const Write& w : recorder.writes) {
      EXPECT_EQ(w.value, c.value) << w.object;
      EXPECT_TRUE(w.changed) << w.object;
    }
    EXPECT_TRUE(recorder.failures.empty());
  }
}

TEST_F(AlphabetHandlers, EachJokerHandlerWritesAllFiveInSlotOrder) {
  const std::vector<std::string> slots = words(kJokerSlots);
  for (const Row& r : rows(kJokerWrites)) {
    SCOPED_TRACE(r[0]);
    recorder.clear();
    call("Joker", r[0]);
    // ASSERT rather than EXPECT, because the loop below indexes five entries and a shorter list
    // would be read past its end.
    ASSERT_EQ(recorder.writes.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(recorder.writes[i].object, slots[i]);
      // r[0] is the handler's name, which shifts the flags by one. For HipHop the flags are 0 1 0
      // 0 0, so the write at i = 1 must be true (r[2]) and the other four false.
      EXPECT_EQ(recorder.writes[i].value, r[i + 1] == "1") << slots[i];
    }
  }
}

// ---------------------------------------------------------------- letters and panels together

class AlphabetBook : public AlphabetHandlers {
 protected:
  bool content(std::string_view letter) { return shown("ActivationController", letter); }
  bool spark() { return shown("ActivationController", "Spark"); }
  bool panel(std::string_view slotName) { return shown("UI", slotName); }
};

TEST_F(AlphabetBook, HidingALetterNeverShownChangesNothingUnlessAnotherLetterIsShown) {
  // With nothing shown, Q and Spark are both off already, so the two writes change nothing. After
  // k the same call does have an effect: it takes Spark away although K stays on, since the
  // handler does not check for other letters.
  call("ActivationController", "qd");
  EXPECT_FALSE(recorder.anyChanged());

  call("ActivationController", "k");
  recorder.clear();
  call("ActivationController", "qd");
  EXPECT_FALSE(spark());
  EXPECT_TRUE(content("K"));
  EXPECT_FALSE(content("Q"));
}

TEST_F(AlphabetBook, HidingOneOfTwoLettersSwitchesTheSharedSparkOffUntilTheNextShow) {
  // e is shown before x in both rounds, so one round hides the earlier letter and the other hides
  // the later one; which was shown last makes no difference to Spark.
  for (const auto& [hidden, kept] : {std::pair{"e", "X"}, std::pair{"x", "E"}}) {
    SCOPED_TRACE(hidden);
    call("ActivationController", "e");
    call("ActivationController", "x");
    call("ActivationController", std::string(hidden) + "d");
    EXPECT_FALSE(spark());
    EXPECT_TRUE(content(kept));
    call("ActivationController", "m");
    EXPECT_TRUE(spark());
    for (const char* h : {"ed", "xd", "md"}) call("ActivationController", h);
  }
}

TEST_F(AlphabetBook, ContentAndPanelsAreIndependent) {
  call("ActivationController", "i");
  EXPECT_FALSE(panel("I"));
  call("UI", "ActiveIII");
  EXPECT_TRUE(panel("I"));
  // Closing the panel must leave the letter and Spark on, and further down hiding the letter must
  // not block opening its panel: neither board depends on the other's state.
  call("UI", "DIII");
  EXPECT_TRUE(content("I"));
  EXPECT_TRUE(spark());
  call("ActivationController", "id");
  call("UI", "ActiveIII");
  EXPECT_TRUE(panel("I"));
  EXPECT_FALSE(content("I"));
}

TEST_F(AlphabetBook, OpeningAnOpenPanelOrClosingAClosedOneChangesNothing) {
  const std::vector<std::string> opens = words("ActiveLLL ALightY AJoker");
  const std::vector<std::string> closes = words("DLLL DLightY DJoker");
  for (const std::string& h : opens) call("UI", h);
  recorder.clear();
  for (const std::string& h : opens) call("UI", h);
  // The handlers write without looking at the present state, so three calls on open objects still
  // record three writes; what shows that nothing happened is that none of them is marked as
  // changed.
  EXPECT_EQ(recorder.writes.size(), 3u);
  EXPECT_FALSE(recorder.anyChanged());

  for (const std::string& h : closes) call("UI", h);
  recorder.clear();
  for (const std::string& h : concat(closes, {"Dmmm"})) call("UI", h);
  EXPECT_EQ(recorder.writes.size(), 4u);
  EXPECT_FALSE(recorder.anyChanged());
}

TEST_F(AlphabetBook, SoundObjectsStayOnTogetherAndOffHandlersOnOffObjectsChangeNothing) {
  call("AnimalsAudion", "helicopSoundA");
  call("AnimalsAudion", "violinSoundA");
  call("AnimalsAudion", "JokerSoundA");
  EXPECT_TRUE(shown("AnimalsAudion", "Helicopter"));
  EXPECT_TRUE(shown("AnimalsAudion", "Voilin"));
  EXPECT_TRUE(shown("AnimalsAudion", "Joker"));
  recorder.clear();
  call("AnimalsAudion", "zebraSoundD");
  call("AnimalsAudion", "SpaceshipSoundD");
  EXPECT_FALSE(recorder.anyChanged());
  call("AnimalsAudion", "violinSoundD");
  EXPECT_TRUE(shown("AnimalsAudion", "Helicopter"));
  EXPECT_FALSE(shown("AnimalsAudion", "Voilin"));
}

// ---------------------------------------------------------------- the joker's alternatives

class JokerAlternatives : public AlphabetHandlers {
 protected:
  // Returns the names in slot order, whatever order they were switched on in. Comparing the result
  // with a one-name list checks in one go that the chosen alternative is on and the other four are
  // off.
  std::vector<std::string> shownAlternatives() {
    std::vector<std::string> out;
    for (const std::string& s : words(kJokerSlots))
      if (shown("Joker", s)) out.push_back(s);
    return out;
  }
};

TEST_F(JokerAlternatives, ExactlyTheChosenOneIsShownWhateverWasShownBefore) {
  const std::vector<std::string> slots = words(kJokerSlots);
  // Starting states: none, all, and each one alone, as bit masks over slots.
  std::vector<unsigned> starts{0u, 0x1fu};
  for (unsigned i = 0; i < 5; ++i) starts.push_back(1u << i);
  for (const Row& r : rows(kJokerWrites)) {
    // Turns the position of the row's single 1 into a slot name. The search skips the handler's
    // name, and the last - 1 takes it out of the count: for Flair the 1 is at r[3], and 3 - 1
    // gives slot 2, flair.
    const std::string chosen = slots[static_cast<std::size_t>(std::find(r.begin() + 1, r.end(), "1") - r.begin() - 1)];
    for (unsigned mask : starts) {
      SCOPED_TRACE(r[0] + " from mask " + std::to_string(mask));
      for (unsigned i = 0; i < 5; ++i) object("Joker", slots[i]).setActive((mask >> i) & 1u);
      call("Joker", r[0]);
      EXPECT_EQ(shownAlternatives(), std::vector<std::string>{chosen});
    }
  }
}

TEST_F(JokerAlternatives, ChoosingTheShownAlternativeAgainChangesNothing) {
  call("Joker", "BK1");
  recorder.clear();
  call("Joker", "BK1");
  EXPECT_EQ(recorder.writes.size(), 5u);
  EXPECT_FALSE(recorder.anyChanged());
}

TEST_F(JokerAlternatives, AnEmptyFlairStopsEveryHandlerAfterWalkAndHipHop) {
  // bk1 and bk2 come after flair in the writing order. Being on beforehand, they reveal whether a
  // handler carries on past the failure, as Walk, HipHop and Flair would switch both off.
  object("Joker", "bk1").setActive(true);
  object("Joker", "bk2").setActive(true);
  slot("Joker", "flair") = ObjectSlot();
  engine.log().clear();
  for (const Row& r : rows(kJokerWrites)) {
    SCOPED_TRACE(r[0]);
    recorder.clear();
    call("Joker", r[0]);
    // The same two names for each handler, even BK1 and BK2: the writes run in a fixed order, so
    // the empty flair is reached before either of those could switch its own alternative on.
    EXPECT_EQ(recorder.names(), words("walk hiphop"));
    ASSERT_EQ(recorder.failures.size(), 1u);
    EXPECT_EQ(recorder.failures[0].className, "Joker");
    EXPECT_EQ(recorder.failures[0].operation, r[0]);
    EXPECT_EQ(recorder.failures[0].slot, "flair");
    EXPECT_TRUE(shown("Joker", "bk1"));
    EXPECT_TRUE(shown("Joker", "bk2"));
  }
  // The log was emptied once, ahead of the loop, so the message from the first row is still in it
  // here. The recorder, by contrast, is cleared for each row.
  EXPECT_TRUE(engine.log().contains("null reference in Joker.Walk: 'flair' is empty or gone"));
}

// ---------------------------------------------------------------- empty slots in the switchboards

struct BrokenSlot {
  const char* className;
  const char* handler;
  const char* slot;
  const char* madeFirst;  // writes made before the failure
  const char* nextClass;  // a handler that does not use the broken slot
  const char* next;
};
void PrintTo(const BrokenSlot& b, std::ostream* os) { *os << b.className << '.' << b.handler << " without " << b.slot; }

// WithParamInterface just adds GetParam(); TestWithParam would bring in ::testing::Test a second
// time, next to the one inherited through the board fixture.
class AlphabetEmptySlot : public AlphabetHandlers, public ::testing::WithParamInterface<BrokenSlot> {};

TEST_P(AlphabetEmptySlot, StopsTheHandlerThereAndTheNextCallRunsAsUsual) {
  const BrokenSlot b = GetParam();
  // Emptied after the fixture has filled the slots. In the first case this leaves S in place and
  // Spark empty, so the handler s gets one write done, S, before it fails on Spark.
  slot(b.className, b.slot) = ObjectSlot();
  engine.log().clear();
  recorder.clear();

  call(b.className, b.handler);

  EXPECT_EQ(recorder.names(), words(b.madeFirst));
  ASSERT_TRUE(failedOnceOn(b.className, b.handler, b.slot));

  recorder.clear();
  call(b.nextClass, b.next);
  // Needed beside the check for failures: a call that did nothing at all would have no failure to
  // report either.
  EXPECT_FALSE(recorder.writes.empty());
  EXPECT_TRUE(recorder.failures.empty());
}

// Class and handler alone make up the test name, which works while no handler appears in two
// cases; a second case for the same handler would need the slot in its name too.
INSTANTIATE_TEST_SUITE_P(
    Alphabet, AlphabetEmptySlot,
    ::testing::Values(BrokenSlot{"ActivationController", "s", "Spark", "S", "UI", "ActiveSSS"},
                      BrokenSlot{"ActivationController", "sd", "Spark", "S", "AnimalsAudion", "SpaceshipSoundA"},
                      BrokenSlot{"ActivationController", "w", "W", "", "ActivationController", "v"},
                      BrokenSlot{"UI", "ActiveOOO", "O", "", "UI", "Dppp"},
                      BrokenSlot{"UI", "DJoker", "joker", "", "UI", "ALightY"},
                      BrokenSlot{"AnimalsAudion", "violinSoundA", "Voilin", "", "AnimalsAudion", "wolfSoundA"}),
    [](const auto& info) { return std::string(info.param.className) + "_" + info.param.handler; });

// ---------------------------------------------------------------- Gorilla

// Changes its object's pose the way a pinch, a drag or a reset would: once,
// in the frame tick of the frame it is armed for.
class AlphabetPoseMeddler : public Component {
  ARBOOK_CLASS(AlphabetPoseMeddler)

 public:
  bool armed = false;

 private:
  void onTick() override {
    if (!armed) return;
    // Clearing the flag makes the change a one-off, so the frames after it show what Gorilla does
    // by itself.
    armed = false;
    object().setPosition(Vec3(1.0f, 2.0f, 3.0f));
    object().setLocalScale(Vec3(0.5f));
    object().setRotation(platform::quatFromEuler(Vec3(0.0f, 90.0f, 0.0f)));
  }
};
void AlphabetPoseMeddler::bind(platform::ClassBuilder<AlphabetPoseMeddler>&) {}

class GorillaPin : public ::testing::Test {
 protected:
  GorillaPin() {
    arbook::registerAllClasses();
    engine.log().setConsole(false);
  }
  // An object carrying Gorilla, with a meddler ticking before or after it.
  SceneObject& makeGorilla(bool meddlerFirst, SceneObject* parent = nullptr) {
    SceneObject& o = engine.createObject("Gorilla", parent);
    // Components on one object tick in the order they were added, so the choice here decides
    // whether the meddler's change comes before Gorilla's pin and is overwritten in the same
    // frame, or after it and lasts to the next.
    if (meddlerFirst) meddler = &engine.addComponent<AlphabetPoseMeddler>(o);
    engine.addComponent(o, classNamed("Gorilla"));
    if (!meddlerFirst) meddler = &engine.addComponent<AlphabetPoseMeddler>(o);
    return o;
  }
  static void expectPinned(const SceneObject& o) {
    // Exactly the single-precision values; the x scale is not the y and z one.
    EXPECT_EQ(o.position(), Vec3(0.076989f, -0.143f, -0.375f));
    // Compared exactly, since the two constants differ by one millionth. Floats between 2 and 4
    // are about 0.00000024 apart, so that is some four steps, and a loose tolerance would let one
    // be mistaken for the other.
    EXPECT_EQ(o.localScale().x, 2.067881f);
    EXPECT_EQ(o.localScale().y, 2.06788f);
    EXPECT_EQ(o.localScale().z, 2.06788f);
  }
  static float yaw(const SceneObject& o) { return o.eulerAngles().y; }

  platform::Engine engine;
  AlphabetPoseMeddler* meddler = nullptr;
};

TEST_F(GorillaPin, PinsPositionAndScaleInItsFirstTick) {
  SceneObject& o = makeGorilla(true);
  o.setRotation(platform::quatFromEuler(Vec3(0.0f, 30.0f, 0.0f)));
  engine.step();
  expectPinned(o);
  // Gorilla leaves the rotation alone. The angle is recovered from a quaternion, so it is compared
  // with a tolerance, unlike the pinned values.
  EXPECT_NEAR(yaw(o), 30.0f, 1e-3f);
}

TEST_F(GorillaPin, UndoesAMoveOrScaleWithinTheFrameButKeepsTheRotation) {
  SceneObject& o = makeGorilla(true);
  engine.step();
  // A handler in the input phase (a reset button, say) ...
  engine.queueAction([&o] {
    o.setPosition(Vec3(-4.0f, 0.0f, 0.0f));
    o.setLocalScale(Vec3(3.0f));
    o.setRotation(platform::quatFromEuler(Vec3(0.0f, 45.0f, 0.0f)));
  });
  engine.step();
  expectPinned(o);
  EXPECT_NEAR(yaw(o), 45.0f, 1e-3f);
  // ... and a component ticking before Gorilla (a pinch) are both undone.
  meddler->armed = true;
  engine.step();
  expectPinned(o);
  EXPECT_NEAR(yaw(o), 90.0f, 1e-3f);
}

TEST_F(GorillaPin, AChangeMadeAfterItsTickLastsUntilItsNextTick) {
  SceneObject& o = makeGorilla(false);
  engine.step();
  meddler->armed = true;
  engine.step();
  // Within this step Gorilla pins first and the meddler moves the object afterwards, so the frame
  // ends with the meddler's position. In the next step the meddler is disarmed and the pin stands.
  EXPECT_EQ(o.position(), Vec3(1.0f, 2.0f, 3.0f));
  engine.step();
  expectPinned(o);
  EXPECT_NEAR(yaw(o), 90.0f, 1e-3f);
}

TEST_F(GorillaPin, HoldsStillWhileHiddenAndPinsAgainOnceShown) {
  SceneObject& o = makeGorilla(true);
  engine.step();
  o.setActive(false);
  // Moved while hidden: Gorilla does not tick on a hidden object, so the position is still 5 after
  // a step, and the pin returns with the first step after the object is shown.
  o.setPosition(Vec3(5.0f));
  engine.step();
  EXPECT_EQ(o.position(), Vec3(5.0f));
  o.setActive(true);
  engine.step();
  expectPinned(o);
}

TEST_F(GorillaPin, PinsTheWorldPositionUnderAPosedParent) {
  SceneObject& page = engine.createObject("Page");
  // The parent's shift, turn and shrinking make world and local position differ. Were the pin
  // local, the y value would come out as -0.143 * 0.2 = -0.0286 instead of -0.143, and the check
  // would fail.
  page.setPosition(Vec3(0.3f, 0.0f, 1.0f));
  page.setRotation(platform::quatFromEuler(Vec3(0.0f, 90.0f, 0.0f)));
  page.setLocalScale(Vec3(0.2f));
  SceneObject& o = makeGorilla(true, &page);
  engine.step();
  const Vec3 p = o.position();
  EXPECT_NEAR(p.x, 0.076989f, 1e-5f);
  EXPECT_NEAR(p.y, -0.143f, 1e-5f);
  EXPECT_NEAR(p.z, -0.375f, 1e-5f);
  // Scale is pinned locally, so the page's 0.2 does not enter and the value can be compared
  // exactly; the world position goes through the parent's transform and needs the tolerance above.
  EXPECT_EQ(o.localScale().x, 2.067881f);
  EXPECT_NEAR(yaw(o), 90.0f, 1e-3f);
}

// ---------------------------------------------------------------- the book's scene

class AlphabetScene : public ::testing::Test {
 protected:
  void SetUp() override { openBundledScene(engine, "AlphabetLeafwise"); }
  Component& component(std::string_view path, std::string_view className) {
    SceneObject* o = engine.find(path);
    if (!o) throw std::invalid_argument("no object " + std::string(path));
    return componentOf(*o, className);
  }
  // The component and handler names an event list calls, as "Class.handler".
  static std::vector<std::string> calls(const platform::EventList& events) {
    std::vector<std::string> out;
    for (const platform::Binding& b : events.bindings())
      out.push_back(b.component->classInfo().name + "." + b.handler->name);
    return out;
  }
  static bool has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  platform::Engine engine;
};

TEST_F(AlphabetScene, FillsEverySlotOfEveryComponent) {
  // Joker is checked apart from these three, since one of its alternatives starts shown while
  // everything in the slots of these boards starts hidden.
  for (std::string_view className : {"ActivationController", "UI", "AnimalsAudion"}) {
    Component& c = component("Boards", className);
    for (const platform::FieldInfo& f : c.classInfo().fields) {
      SCOPED_TRACE(std::string(className) + "." + f.name);
      SceneObject* o = slotObject(c, f.name);
      ASSERT_NE(o, nullptr);
      EXPECT_FALSE(o->activeSelf()) << "should start hidden";
    }
  }
  std::vector<SceneObject*> alternatives;
  for (const platform::FieldInfo& f : classNamed("Joker").fields) {
    Component& joker = component("Pages/J/Joker", "Joker");
    alternatives.push_back(slotObject(joker, f.name));
    ASSERT_NE(alternatives.back(), nullptr) << f.name;
  }
  EXPECT_EQ(std::count_if(alternatives.begin(), alternatives.end(), [](SceneObject* o) { return o->activeSelf(); }), 1);
  // The letter slots of the two boards hold different objects.
  EXPECT_NE(slotObject(component("Boards", "ActivationController"), "A"), slotObject(component("Boards", "UI"), "A"));
}

TEST_F(AlphabetScene, EveryLetterPageShowsAndHidesItsLetterAndEveryPanelOpens) {
  for (const Row& r : rows(kLetters)) {
    SCOPED_TRACE(r[0]);
    platform::PageAnchor* anchor = platform::findPageAnchor(engine, r[0]);
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(has(calls(anchor->onFound), "ActivationController." + r[1]));
    EXPECT_TRUE(has(calls(anchor->onLost), "ActivationController." + r[2]));
    // The letter's content sits under its page.
    SceneObject* letter = slotObject(component("Boards", "ActivationController"), r[0]);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->parent(), &anchor->object());
  }
  // Some button opens and some button closes every UI object.
  std::vector<std::string> clicked;
  // A depth-first walk with its own stack, starting from the scene's roots. It does not ask
  // whether an object is active, so buttons inside panels that start hidden are collected as well.
  std::vector<SceneObject*> todo(engine.roots().begin(), engine.roots().end());
  while (!todo.empty()) {
    SceneObject* o = todo.back();
    todo.pop_back();
    todo.insert(todo.end(), o->children().begin(), o->children().end());
    if (auto* button = o->getComponent<platform::Button>()) {
      const std::vector<std::string> c = calls(button->clicked);
      clicked.insert(clicked.end(), c.begin(), c.end());
    }
  }
  for (const std::string& h : contractOf("UI").handlers) EXPECT_TRUE(has(clicked, "UI." + h)) << h;
  for (const std::string& h : contractOf("Joker").handlers) EXPECT_TRUE(has(clicked, "Joker." + h)) << h;
  // Just the on handlers are required to have a button; column 2, the off handlers, is not looked
  // up here.
  for (const std::string& h : column(kSounds, 1)) EXPECT_TRUE(has(clicked, "AnimalsAudion." + h)) << h;
}

}  // namespace
