// The fruits and vegetables switchboards, FruitsAD and VeggiesAD: their
// slots and handlers, each handler's writes, how a show starts the book's
// pose motion and a hide leaves it alone, and how the two books' scenes wire
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interaction/transform_extend.hpp"
#include "platform/core/classdb.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"
#include "switchboard_fixture.hpp"

namespace {

using namespace arbook::boardtest;
using arbook::interaction::TransformExtend;
using platform::Vec3;
using TeSlot = platform::ComponentSlot<TransformExtend>;

// ---------------------------------------------------------------- the books' names, written out

// Model slot, talk slot, show handler, hide handler.
constexpr std::string_view kFruits = R"(
BlackCurrant BlackCurrantTalk BlackcurrantA BlackcurrantD
Blueberry BlueberryTalk BlueberryA BlueberryD
Cherry CherryTalk CherryA CherryD
Coconut CoconutTalk CoconutA CoconutD
Apricot ApricotTalk ApricotA ApricotD
Kiwi KiwiTalk KiwiA KiwiD
Watermelon WatermelonTalk WatermelonA WatermelonD
Plum PlumTalk PlumA PlumD
Mango MangoTalk MangoA MangoD
Avocado AvocadoTalk AvocadoA AvocadoD
Orange OrangeTalk OrangeA OrangeD
Pomegranate PomegranateTalk PomegranateA PomegranateD
Grapes GrapesTalk GrapesA GrapesD
Pineapple PineappleTalk PineappleA PineappleD
Grapefruit GrapefruitTalk GrapefruitA GrapefruitD
Papya PapyaTalk PapyaA PapyaD
Peach PeachTalk PeachA PeachD
Apple AppleTalk AppleA AppleD
Strawberry StrawberryTalk StrawberryA StrawberryD
Banana BananaTalk BananaA BananaD
Pear PearTalk PearA PearD
Raspberry RaspberryTalk RaspberryA RaspberryD
Guava GuavaTalk GuavaA GuavaD
Dates DatesTalk DatesA DatesD
DragonFruit DragonFruitTalk DragonFruitA DragonFruitD
Lychee LycheeTalk LycheeA LycheeD
Fig FigTalk FigA FigD
PassionFruit PassionFruitTalk PassionFruitA PassionFruitD
)";

// Same four columns as the fruits. The order of the rows matters too, since the slots are expected
// to be registered in it.
constexpr std::string_view kVeggies = R"(
Artichoke ArtichokeTalk ArtichokeA ArtichokeD
Beetroot BeetrootTalk BeetrootA BeetrootD
BitterMelon BitterMelonTalk BitterMelonA BitterMelonD
Broccoli BroccoliTalk BroccoliA BroccoliD
Cabbage CabbageTalk CabbageA CabbageD
Capsicum CapsicumTalk CapsicumA CapsicumD
Carrot CarrotTalk CarrotA CarrotD
Cauliflower CauliflowerTalk CauliflowerA CauliflowerD
Celery CeleryTalk CeleryA CeleryD
ChiliPepper ChiliPepperTalk ChiliPepperA ChiliPepperD
Corn CornTalk CornA CornD
Cucumber CucumberTalk CucumberA CucumberD
Eggplant EggplantTalk EggplantA EggplantD
Fennel FennelTalk FennelA FennelD
Garlic GarlicTalk GarlicA GarlicD
Ginger GingerTalk GingerA GingerD
LadyFinger LadyFingerTalk LadyFingerA LadyFingerD
Leek LeekTalk LeekA LeekD
Mushroom MushroomTalk MushroomA MushroomD
Onion OnionTalk OnionA OnionD
Parsnip ParsnipTalk ParsnipA ParsnipD
Potato PotatoTalk PotatoA PotatoD
Pumpkin PumpkinTalk PumpkinA PumpkinD
Radicchio RadicchioTalk RadicchioA RadicchioD
Radish RadishTalk RadishA RadishD
SweetPotato SweetPotatoTalk SweetPotatoA SweetPotatoD
Tomato TomatoTalk TomatoA TomatoD
Turnip TurnipTalk TurnipA TurnipD
Zucchini ZucchiniTalk ZucchiniA ZucchiniD
)";

struct Item {
  std::string model, talk, show, hide;
};

// Rows that do not split into exactly four words are dropped without a message, which covers blank
// lines but would also swallow a mistyped row; the count test further down catches that.
std::vector<Item> items(std::string_view table) {
  std::vector<Item> out;
  for (const std::vector<std::string>& w : rows(table))
    if (w.size() == 4) out.push_back({w[0], w[1], w[2], w[3]});
  return out;
}

// One value of this type drives each parametrised suite below: the class to build, the names it
// must know and the bundled scene that uses it.
struct Book {
  const char* className;
  std::string_view table;
  const char* scene;
};
// GoogleTest finds this by argument-dependent lookup and prints the class name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Book& b, std::ostream* os) { *os << b.className; }
const Book kBooks[] = {{"FruitsAD", kFruits, "Fruits"}, {"VeggiesAD", kVeggies, "Veggies"}};

// ---------------------------------------------------------------- contract with the scene data

class ProduceContract : public ::testing::TestWithParam<Book> {};

// Slots are compared in order: every model, then every talk, then the three shared ones. For the
// fruits that makes 28 + 28 + 3 = 59 slots and 56 handlers.
TEST_P(ProduceContract, RegistersModelsTalksMagicBoyAndTeInOrderAndEveryHandler) {
  const Book& book = GetParam();
  std::vector<std::string> slots;
  std::vector<std::string> handlers;
  for (const Item& i : items(book.table)) {
    slots.push_back(i.model);
    handlers.insert(handlers.end(), {i.show, i.hide});
  }
  // A second pass is needed because the talks follow all the models rather than alternating with
  // them.
  for (const Item& i : items(book.table)) slots.push_back(i.talk);
  slots.insert(slots.end(), {"Magic", "Boy", "te"});

  const platform::ClassInfo& info = registeredClass(book.className);
  EXPECT_EQ(registeredSlots(info, {"te"}), slots);
  // A newly created board must start with no motion attached; the link is expected to come from
  // the scene or from a test.
  const std::unique_ptr<Component> fresh = info.create();
  EXPECT_TRUE(static_cast<const TeSlot*>(info.field("te")->address(fresh.get()))->empty());

  // Both lists are sorted first, so handlers are checked for completeness and for extras but not
  // for their order.
  std::vector<std::string> registered = registeredHandlers(info);
  std::sort(registered.begin(), registered.end());
  std::sort(handlers.begin(), handlers.end());
  EXPECT_EQ(registered, handlers);
  EXPECT_FALSE(info.ticks);
}

// The generator names each instance after the class, so results read FruitsAD or VeggiesAD instead
// of a bare index. Such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Produce, ProduceContract, ::testing::ValuesIn(kBooks),
                         [](const auto& info) { return std::string(info.param.className); });

TEST(ProduceContractCounts, MatchTheBooks) {
  // Guards the test tables themselves against a lost line.
  EXPECT_EQ(items(kFruits).size(), 28u);
  EXPECT_EQ(items(kVeggies).size(), 29u);
}

// ---------------------------------------------------------------- engine fixture

// One board of the book under test on "Boards", each object slot filled with
// a hidden object named like the slot, and `te` referring to a
// TransformExtend on "Stage", an object that stays shown so its motion runs.
// The motion's targets are the stage's own pose unless a test says otherwise.
class ProduceBoard : public SwitchboardTest, public ::testing::WithParamInterface<Book> {
 protected:
  // `teSlot` looks the field up through `board`, so the board has to be added before the slot can
  // be filled. The scale target is set to 1 so that it agrees with the scale of a new object.
  ProduceBoard() : SwitchboardTest(arbook::registerAllClasses, "Boards") {
    stage = &engine.createObject("Stage");
    te = &engine.addComponent<TransformExtend>(*stage);
    te->scaleTarget = Vec3(1.0f);
    te->positionSpeed = 1.0f;
    te->rotationSpeed = 90.0f;
    te->scaleSpeed = Vec3(1.0f);

    board = &addBoard(GetParam().className);
    teSlot() = TeSlot(te);
    book = items(GetParam().table);
    watch();
  }

  // This one-argument name hides the base's version, so the base has to be named explicitly; the
  // same holds for `call` below.
  ObjectSlot& slot(std::string_view name) { return SwitchboardTest::slot(*board, name); }
  // The motion slot holds a TransformExtend rather than an object, so it is reached through the
  // registered field's address. The cast is unchecked: the field must really be a TeSlot.
  TeSlot& teSlot() { return *static_cast<TeSlot*>(board->classInfo().field("te")->address(board)); }
  void call(std::string_view handler) { SwitchboardTest::call(*board, handler); }
  bool movingPosition() const { return te->moving(TransformExtend::Motion::Position); }
  bool movingRotation() const { return te->moving(TransformExtend::Motion::Rotation); }
  bool movingScale() const { return te->moving(TransformExtend::Motion::Scale); }
  int positionLoopIndex() const { return te->loopIndex(TransformExtend::Motion::Position); }
  // `moving` is true while even one kind runs, `allMoving` only while all three do. Tests use the
  // first to wait for rest and the second to prove that a show started everything.
  bool moving() const { return movingPosition() || movingRotation() || movingScale(); }
  bool allMoving() const { return movingPosition() && movingRotation() && movingScale(); }
  // Runs frames until the motion rests (it does within a few frames with the
  // default targets).
  void settle() {
    // The cap of 600 frames turns a motion that never rests into a failed test instead of an
    // endless loop. A failed ASSERT leaves only this helper, not the test that called it.
    for (int i = 0; i < 600 && moving(); ++i) engine.step();
    ASSERT_FALSE(moving());
  }
  // The order in which a handler writes its objects, which differs from the slot order. The tests
  // compare whole lists, so a swapped pair of writes fails.
  static std::vector<std::string> four(const Item& i) { return {i.model, "Boy", i.talk, "Magic"}; }
  const Item& item(std::size_t i) const { return book.at(i); }

  // These are plain pointers to things the engine holds. The empty-slot test removes the stage and
  // must then set `stage` and `te` anew.
  SceneObject* stage = nullptr;
  TransformExtend* te = nullptr;
  Component* board = nullptr;
  std::vector<Item> book;
};

// ---------------------------------------------------------------- every handler's writes

TEST_P(ProduceBoard, EveryShowWritesItsFourObjectsThenStartsTheMotionAndItsHideLeavesTheMotion) {
  for (const Item& i : book) {
    SCOPED_TRACE(i.model);
    // The previous item's hide left its motion running. Waiting for rest first means that
    // `allMoving` below can only be the work of this show.
    settle();
    recorder.clear();
    call(i.show);
    EXPECT_EQ(recorder.names(), four(i));
    // Each write must also change its flag, which holds because the previous round ended with its
    // hide and left the shared Boy and Magic off.
    for (const Write& w : recorder.writes) EXPECT_TRUE(w.value && w.changed) << w.object;
    EXPECT_TRUE(allMoving());

    const Vec3 at = stage->position();
    recorder.clear();
    call(i.hide);
    EXPECT_EQ(recorder.names(), four(i));
    for (const Write& w : recorder.writes) EXPECT_TRUE(!w.value && w.changed) << w.object;
    EXPECT_TRUE(allMoving());
    // No frame runs between show and hide, so an exact comparison is fair: any difference would
    // come from the hide itself writing the pose.
    EXPECT_EQ(stage->position(), at);
    EXPECT_TRUE(recorder.failures.empty());
  }
}

// ---------------------------------------------------------------- the book's shared objects

TEST_P(ProduceBoard, HidingAnItemNeverShownChangesNothingWhileNothingIsShown) {
  call(item(3).hide);
  // The hide still makes its four writes; they merely find every object hidden already. Handlers
  // do not check the current state first.
  EXPECT_EQ(recorder.names(), four(item(3)));
  EXPECT_FALSE(recorder.anyChanged());
  EXPECT_FALSE(moving());
}

TEST_P(ProduceBoard, AHideWorksWithoutTheMotion) {
  // With the slot empty, the show below writes its four objects and then fails at the motion.
  // Clearing the recorder afterwards drops that failure, so the final check concerns the hide
  // alone.
  teSlot() = TeSlot();
  call(item(2).show);
  recorder.clear();
  call(item(2).hide);
  EXPECT_EQ(recorder.names(), four(item(2)));
  EXPECT_TRUE(recorder.failures.empty());
}

TEST_P(ProduceBoard, HidingOneOfTwoShownItemsSwitchesTheSharedObjectsOffAndLeavesTheOthersOwn) {
  // Both orders are tried, hiding first the item shown earlier and then the one shown later, since
  // the result must not depend on which came last.
  for (const auto& [hidden, kept] : {std::pair{item(0), item(1)}, std::pair{item(1), item(0)}}) {
    SCOPED_TRACE("hiding " + hidden.model);
    call(item(0).show);
    call(item(1).show);
    EXPECT_TRUE(shown("Boy") && shown("Magic"));
    call(hidden.hide);
    // Boy and Magic are not counted per item: a single hide switches them off even while another
    // item is still shown with its own model and talk.
    EXPECT_FALSE(shown("Boy"));
    EXPECT_FALSE(shown("Magic"));
    EXPECT_TRUE(shown(kept.model));
    EXPECT_TRUE(shown(kept.talk));
    EXPECT_FALSE(shown(hidden.model));
    // A page never shown, hidden now, still switches the shared ones off.
    call(item(2).show);
    call(item(5).hide);
    EXPECT_FALSE(shown("Boy") || shown("Magic"));
    EXPECT_TRUE(shown(item(2).model));
    // Hiding all three items leaves the board as it was found, so the second round starts with
    // nothing shown.
    for (std::size_t i : {0u, 1u, 2u}) call(item(i).hide);
  }
}

TEST_P(ProduceBoard, ShowingTheSameItemTwiceChangesNoFlagButStartsTheMotionAgain) {
  call(item(4).show);
  // The first show's motion has to rest before the second call; otherwise `allMoving` could still
  // be reporting the first.
  settle();
  recorder.clear();
  call(item(4).show);
  EXPECT_EQ(recorder.names(), four(item(4)));
  EXPECT_FALSE(recorder.anyChanged());
  EXPECT_TRUE(allMoving());
}

// ---------------------------------------------------------------- the motion

TEST_P(ProduceBoard, AShowWhileAKindIsMovingLeavesThatKindAloneAndStartsTheOthers) {
  // Position: from the origin to x = 1 at 1 per second, looping with no
  // pause. Rotation and scale: already on their targets.
  te->positionTarget = Vec3(1.0f, 0.0f, 0.0f);
  te->loopPosition = true;
  call(item(0).show);
  // Thirty frames leave the position near the middle of its way, while rotation and scale, which
  // began on their targets, have come to rest. The bounds of 0.3 and 0.7 make sure the second show
  // really falls in mid-motion.
  for (int i = 0; i < 30; ++i) engine.step();
  ASSERT_TRUE(movingPosition());
  ASSERT_FALSE(movingRotation());
  ASSERT_FALSE(movingScale());
  const float halfway = stage->position().x;
  ASSERT_GT(halfway, 0.3f);
  ASSERT_LT(halfway, 0.7f);

  call(item(1).show);
  EXPECT_TRUE(movingRotation());
  EXPECT_TRUE(movingScale());
  EXPECT_EQ(te->positionTarget, Vec3(1.0f, 0.0f, 0.0f));

  // Out to the target and back: the way back ends where the first show
  // started the motion, not where the second one found it.
  for (int i = 0; i < 600 && positionLoopIndex() == 0; ++i) engine.step();
  ASSERT_EQ(positionLoopIndex(), 1);
  EXPECT_NEAR(stage->position().x, 1.0f, 1e-3f);
  for (int i = 0; i < 600 && positionLoopIndex() == 1; ++i) engine.step();
  ASSERT_EQ(positionLoopIndex(), 0);
  // Had the second show restarted the position, its way back would end near x = 0.5, where that
  // show found the object, and not at 0.
  EXPECT_NEAR(stage->position().x, 0.0f, 1e-3f);
}

TEST_P(ProduceBoard, NeitherHideNorALaterShowPutsTheMovedObjectBack) {
  te->positionTarget = Vec3(0.25f, 0.0f, 0.0f);
  te->rotationTarget = Vec3(0.0f, 45.0f, 0.0f);
  call(item(6).show);
  settle();
  // The stage rests on its target and stays there through the hide and a further frame, as hiding
  // touches only the four objects.
  EXPECT_NEAR(stage->position().x, 0.25f, 1e-3f);
  call(item(6).hide);
  engine.step();
  EXPECT_NEAR(stage->position().x, 0.25f, 1e-3f);
  EXPECT_NEAR(stage->eulerAngles().y, 45.0f, 1e-2f);

  // Moved by hand in between: the next show starts from there.
  stage->setPosition(Vec3(-1.0f, 0.0f, 0.0f));
  call(item(7).show);
  engine.step();
  // The target is still x = 0.25. One frame at 1 unit per second covers far less than 0.1, so a
  // value below -0.9 shows that the motion began at -1 and did not jump to an older start or to
  // the target.
  EXPECT_LT(stage->position().x, -0.9f);
  EXPECT_TRUE(movingPosition());
}

// ---------------------------------------------------------------- empty slots

struct BrokenSlot {
  bool show;
  const char* slot;    // "model" and "talk" stand for the row's own slots
  // It doubles as the index of the failing step: "talk" is third in the order of writes, so two
  // writes come before it. For "te" all four have been made.
  std::size_t writes;  // writes made before the failure
  bool removeObject;   // the object is gone rather than the slot never filled
  const char* what;
};

class ProduceEmptySlot : public ProduceBoard {
 protected:
  // Shared names such as "Boy" and "te" pass through unchanged; with the Cherry-style row layout,
  // "talk" becomes that row's own talk slot.
  std::string slotName(const BrokenSlot& b, const Item& row) {
    const std::string s = b.slot;
    return s == "model" ? row.model : s == "talk" ? row.talk : s;
  }
};

TEST_P(ProduceEmptySlot, StopsTheHandlerThereWithoutStartingTheMotion) {
  const Item& row = item(3);
  const BrokenSlot cases[] = {
      {true, "model", 0, false, "nothing is shown"},          {true, "Boy", 1, false, "only the model"},
      {true, "talk", 2, false, "model and character"},        {true, "Magic", 3, false, "three of four"},
      {true, "te", 4, false, "all four, no motion"},          {true, "te", 4, true, "all four, the moving object gone"},
      {false, "talk", 2, false, "hide: model and character"},
  };
  for (const BrokenSlot& b : cases) {
    SCOPED_TRACE(b.what);
    const std::string name = slotName(b, row);
    // Each object starts in the state opposite to what the handler writes, so a write that was
    // made can be told from one that was not.
    for (const std::string& o : four(row)) object(o).setActive(!b.show);
    const Vec3 before = stage->position();
    // The target is put one unit away from the stage. With the default target on its own pose, a
    // motion started by mistake would leave the position unchanged and pass unnoticed.
    te->positionTarget = before + Vec3(1.0f, 0.0f, 0.0f);
    if (name != "te") {
      slot(name) = ObjectSlot();
    } else if (b.removeObject) {
      // Here the slot is left as it was and its object is taken away. After the step `stage` and
      // `te` must not be used until they are replaced further down.
      engine.remove(stage);
      engine.step();
    } else {
      teSlot() = TeSlot();
    }
    // Clearing comes after the set-up and just before the call, so that only the handler's own
    // writes and messages are examined.
    engine.log().clear();
    recorder.clear();

    call(b.show ? row.show : row.hide);

    const std::vector<std::string> all = four(row);
    // The writes made must be exactly the leading part of the usual four. With "Boy" empty that is
    // the model alone.
    EXPECT_EQ(recorder.names(), std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(b.writes)));
    // The object of the emptied slot is skipped and those after it must be untouched: for "Boy"
    // the loop starts at index 2 and checks the talk and Magic. For "te" nothing is left to check,
    // since all four writes came first.
    for (std::size_t i = b.writes + (name == "te" ? 0 : 1); i < all.size(); ++i)
      EXPECT_NE(shown(all[i]), b.show) << all[i] << " was written after the failure";
    ASSERT_TRUE(failedOnceOn(GetParam().className, b.show ? row.show : row.hide, name));
    // With the stage removed there is no motion or pose left to read, so these checks apply only
    // where it still exists.
    if (!b.removeObject) {
      EXPECT_FALSE(moving());
      engine.step();
      EXPECT_EQ(stage->position(), before);
    }

    // Mend the slot again for the next case.
    if (name != "te") {
      // Only the link was cleared; the object itself still exists and is looked up by name again.
      slot(name) = ObjectSlot(&object(name));
    } else if (b.removeObject) {
      // The next case reads the stage's position and sets a target on `te`, so both pointers are
      // renewed along with the slot.
      stage = &engine.createObject("Stage");
      te = &engine.addComponent<TransformExtend>(*stage);
      teSlot() = TeSlot(te);
    } else {
      teSlot() = TeSlot(te);
    }
  }
  // And the board works as before.
  recorder.clear();
  call(item(8).show);
  EXPECT_EQ(recorder.names(), four(item(8)));
  EXPECT_TRUE(recorder.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Produce, ProduceBoard, ::testing::ValuesIn(kBooks),
                         [](const auto& info) { return std::string(info.param.className); });
// Tests belong to the suite they are written under, so the derived fixture does not repeat
// ProduceBoard's tests and needs an instantiation of its own.
INSTANTIATE_TEST_SUITE_P(Produce, ProduceEmptySlot, ::testing::ValuesIn(kBooks),
                         [](const auto& info) { return std::string(info.param.className); });

// ---------------------------------------------------------------- the books' scenes

class ProduceScene : public ::testing::TestWithParam<Book> {
 protected:
  // The lookups are done here and not in a constructor because ASSERT needs a function returning
  // void. If one fails, GoogleTest skips the test body, which may therefore use `board` without a
  // check.
  void SetUp() override {
    openBundledScene(engine, GetParam().scene);
    SceneObject* holder = engine.find("Boards");
    ASSERT_NE(holder, nullptr);
    for (const auto& c : holder->components())
      if (c->classInfo().name == GetParam().className) board = c.get();
    ASSERT_NE(board, nullptr);
  }
  SceneObject* slotObject(std::string_view name) { return arbook::boardtest::slotObject(*board, name); }
  // One matching binding is enough, so further bindings on the same event do no harm. The
  // component is compared as well as the name, because another component could have a handler of
  // the same name.
  static bool calls(const platform::EventList& events, const Component* target, const std::string& handler) {
    return std::any_of(events.bindings().begin(), events.bindings().end(),
                       [&](const platform::Binding& b) { return b.component == target && b.handler->name == handler; });
  }

  platform::Engine engine;
  Component* board = nullptr;
};

TEST_P(ProduceScene, FillsEverySlotAndGivesTheMotionRealTuning) {
  for (const platform::FieldInfo& f : board->classInfo().fields) {
    // The motion slot has a different type from the object slots and is checked separately below.
    if (f.name == "te") continue;
    SceneObject* o = slotObject(f.name);
    ASSERT_NE(o, nullptr) << f.name;
    // The object's own flag is read, so an object hidden merely because its parent is hidden would
    // not pass.
    EXPECT_FALSE(o->activeSelf()) << f.name << " should start hidden";
  }
  const TeSlot& slot = *static_cast<const TeSlot*>(board->classInfo().field("te")->address(board));
  ASSERT_FALSE(slot.empty());
  const TransformExtend& motion = *slot;
  EXPECT_GT(motion.positionSpeed, 0.0f);
  EXPECT_GT(motion.rotationSpeed, 0.0f);
  EXPECT_GT(motion.scaleSpeed.x, 0.0f);
  EXPECT_TRUE(motion.loopPosition || motion.loopRotation || motion.loopScale);
  // A scale target of zero would shrink the moved object to nothing.
  EXPECT_NE(motion.scaleTarget, Vec3(0.0f));
}

TEST_P(ProduceScene, EveryPageShowsAndHidesItsItem) {
  for (const Item& i : items(GetParam().table)) {
    SCOPED_TRACE(i.model);
    platform::PageAnchor* anchor = platform::findPageAnchor(engine, i.model);
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(calls(anchor->onFound, board, i.show));
    EXPECT_TRUE(calls(anchor->onLost, board, i.hide));
    // Only the model and the talk belong to a single page. Boy and Magic are shared by all the
    // items, so no page is expected to be their parent.
    for (const std::string& own : {i.model, i.talk}) {
      SceneObject* o = slotObject(own);
      ASSERT_NE(o, nullptr) << own;
      EXPECT_EQ(o->parent(), &anchor->object()) << own << " should hang under its page";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Produce, ProduceScene, ::testing::ValuesIn(kBooks),
                         [](const auto& info) { return std::string(info.param.className); });

}  // namespace
