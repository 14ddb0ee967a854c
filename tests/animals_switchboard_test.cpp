// The first-edition animals book's switchboards, Activation and DeActivation:
// their slots and handlers as the scene data sees them, what each handler
// writes, and how the boards behave on a book's shared objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "books/animals/register.hpp"
#include "platform/core/classdb.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/runtime/engine.hpp"
#include "switchboard_fixture.hpp"

namespace {

using namespace arbook::boardtest;

// The objects each page handler writes, in order (Activation switches them
// on, DeActivation switches them off). One line per handler, in the order the
// handlers are declared.
constexpr std::string_view kPageWrites = R"(
Instructions: Instruction
kidscover: KidsCover Magic
africanelephant: AfricanElephant AfricanElephantUI ResetAfricanElephant ElephantSound Magic
bat: Bat BatUI ResetBat BatSound Magic
beagle: Beagle BeagleUI ResetBeagle BeagleSound Magic
camel: Camel CamelUI ResetCamel CamelSound Magic
caneCorso: CaneCorso CaneCorsoUI ResetCaneCorso CaneCorsoSound Magic
capeBuffalo: CapeBuffalo CapeBuffaloUI ResetCapeBuffalo CowSound Magic
cat: Cat CatUI ResetCat CatSound Magic
celticWolfhound: CelticWolfhound CelticWolfhoundUI ResetCelticWolfhound CelticWolfhoundSound Magic
chick: Chick ChickUI ResetChick ChickSound Magic
comodoDragon: ComodoDragon ComodoDragonUI ResetComodoDragon Magic
domesticPig: DomesticPig DomesticPigUI ResetDomesticPig PigSound Magic
domesticSheep: DomesticSheep DomesticSheepUI ResetDomesticSheep SheepSound Magic
goliathSpider: GoliathSpider GoliathSpiderUI ResetGoliathSpider Magic
greenLizard: GreenLizard GreenLizardUI ResetGreenLizard Magic
hellenicHound: HellenicHound HellenicHoundUI ResetHellenicHound Magic
horse: Horse HorseUI ResetHorse HorseSound Magic
leopard: Leopard LeopardUI ResetLeopard LeopardSound Magic
longhornCattle: LonghornCattle LonghornCattleUI ResetLonghornCattle CattleSound Magic
mudPig: MudPig MudPigUI ResetMudPig PigSound Magic
penguin: Penguin PenguinUI ResetPenguin PenguinSound Magic
pug: Pug PugUI ResetPug DogSound Magic
rhinoceros: Rhinoceros RhinocerosUI ResetRhinoceros RhinocerosSound Magic
scottlandCattle: ScottlandCattle ScottlandCattleUI ResetScottlandCattle CattleSound Magic
tiger: Tiger TigerUI ResetTiger TigerSound Magic
tucanoBird: TucanoBird TucanoBirdUI ResetTucanoBird TucanoBirdSound Magic
zebra: Zebra ZebraUI ResetZebra ZebraSound Magic
lioness: Lioness LionessUI ResetLioness LionessSound Magic
lion: Lion LionUI ResetLion LionSound Magic
whale: Whale WhaleUI ResetWhale WhaleSound Magic
giraffe: Giraffe GiraffeUI ResetGiraffe GiraffeSound Magic
boxTurtle: BoxTurtle BoxTurtleUI ResetBoxTurtle BoxTurtleSound Magic
seaTurtle: SeaTurtle SeaTurtleUI ResetSeaTurtle Magic
indianElephant: IndianElephant IndianElephantUI ResetIndianElephant ElephantSound Magic
brownBear: BrownBear BrownBearUI ResetBrownBear BearSound Magic
butterfly: Butterfly ButterflyUI ButterflySound Magic
chicken: Chicken ChickenUI ResetChicken ChickenSound Magic
crab: Crab CrabUI ResetCrab CrabSound Magic
crocodile: Crocodile CrocodileUI ResetCrocodile CrocodileSound Magic
deerMale: DeerMale DeerMaleUI ResetDeerMale Magic
deer: Deer DeerUI ResetDeer DeerSound Magic
fireSalamander: FireSalamander FireSalamanderUI ResetFireSalamander Magic
frog: Frog FrogUI ResetFrog FrogSound Magic
goat: Goat GoatUI ResetGoat GoatSound Magic
ibex: Ibex IbexUI ResetIbex IbexSound Magic
octopus: Octopus OctopusUI ResetOctopus Magic
perchFish: PerchFish PerchFishUI ResetPerchFish Magic
pike: Pike PikeUI ResetPike Magic
rat: Rat RatUI ResetRat RatSound Magic
salmon: Salmon SalmonUI ResetSalmon Magic
scorpion: Scorpion ScorpionUI ResetScorpion Magic
snail: Snail SnailUI ResetSnail Magic
swanGoose: SwanGoose SwanGooseUI ResetSwanGoose SwanGooseSound Magic
viper: Viper ViperUI ViperSound Magic
whiteShark: WhiteShark WhiteSharkUI ResetWhiteShark SharkSound Magic
wildBoar: WildBoar WildBoarUI ResetWildBoar WildBoarSound Magic
wildRabbit: WildRabbit WildRabbitUI ResetWildRabbit WildRabbitSound Magic
wolf: Wolf WolfUI ResetWolf WolfSound Magic
yellowFattailScorpion: YellowFattailScorpion YellowFattailScorpionUI ResetYellowFattailScorpion Magic
snappingTurtle: SnappingTurtle SnappingTurtleUI ResetSnappingTurtle Magic
)";

// The model slots and the sound slots, in declaration order.
constexpr std::string_view kModels = R"(
AfricanElephant Bat Beagle Camel CaneCorso CapeBuffalo Cat CelticWolfhound Chick ComodoDragon
DomesticPig DomesticSheep GoliathSpider GreenLizard HellenicHound Horse Leopard LonghornCattle MudPig
Penguin Pug Rhinoceros ScottlandCattle Tiger TucanoBird Zebra Lioness Lion Whale Giraffe BoxTurtle
SeaTurtle IndianElephant BrownBear Butterfly Chicken Crab Crocodile DeerMale Deer FireSalamander Frog
Goat Ibex Octopus PerchFish Pike Rat Salmon Scorpion Snail SwanGoose Viper WhiteShark WildBoar
WildRabbit Wolf YellowFattailScorpion SnappingTurtle
)";
// Sounds are listed apart from the models because pages share some of them: ElephantSound serves
// both elephants, PigSound two pages and CattleSound two pages. They therefore can't be derived
// from the model names. The order is compared with the registration, so a new sound goes in at its
// declared place.
constexpr std::string_view kSounds = R"(
ElephantSound BatSound BearSound CamelSound CatSound CrocodileSound DogSound LeopardSound LionSound
PenguinSound PigSound RhinocerosSound TigerSound WhaleSound WolfSound ZebraSound CattleSound CowSound
GoatSound SheepSound RatSound ChickSound ChickenSound HorseSound GiraffeSound DeerSound LionessSound
BeagleSound ButterflySound CelticWolfhoundSound CrabSound FrogSound CaneCorsoSound IbexSound SharkSound
SwanGooseSound TucanoBirdSound BoxTurtleSound ViperSound WildBoarSound WildRabbitSound
)";

// One line of kPageWrites in parsed form. The order of writes matters, and Magic comes last on
// each page except Instructions, which does not write it. The test that drops the last element
// relies on this.
struct PageCase {
  std::string handler;
  std::vector<std::string> writes;
};

// The line "bat: Bat BatUI ResetBat BatSound Magic" becomes the handler bat with five writes.
// Pages keep the order of the table, which the contract test compares with the order of the
// registered handlers.
std::vector<PageCase> pageCases() {
  std::vector<PageCase> cases;
  for (const LabelledLine& line : labelledLines(kPageWrites)) cases.push_back({line.label, words(line.rest)});
  return cases;
}

// The table is parsed once, on the first call, and lives until the program ends, so the returned
// reference stays valid. Names are matched exactly, case included. An unknown page throws, so a
// typing error in a test fails loudly instead of comparing against an empty list.
const std::vector<std::string>& writesOf(std::string_view handler) {
  static const std::vector<PageCase> cases = pageCases();
  for (const PageCase& c : cases)
    if (c.handler == handler) return c.writes;
  throw std::invalid_argument("no page " + std::string(handler) + " in the test table");
}

// Builds the declaration order group by group: the three common slots, all models, all UI slots,
// all Reset slots, then the sounds. Each model group follows the order of kModels, so adding a
// model moves every slot after it.
std::vector<std::string> expectedSlots() {
  std::vector<std::string> slots{"Magic", "Instruction", "KidsCover"};
  const std::vector<std::string> models = words(kModels);
  for (const auto& m : models) slots.push_back(m);
  for (const auto& m : models) slots.push_back(m + "UI");
  // Butterfly and Viper have no Reset slot, which matches their page lines, where the sound
  // follows directly after the UI object.
  for (const auto& m : models)
    if (m != "Butterfly" && m != "Viper") slots.push_back("Reset" + m);
  for (const auto& s : words(kSounds)) slots.push_back(s);
  return slots;
}

// The registration function is passed along with the name, so a test can ask for a board without
// registering the classes itself.
const platform::ClassInfo& board(std::string_view className) {
  return registeredClass(className, arbook::registerAnimalsClasses);
}

// An engine with switchboards on one object, every slot filled with an
// object named like the slot, shared by all boards and starting hidden.
class BoardTest : public SwitchboardTest {
 protected:
  BoardTest() : SwitchboardTest(arbook::registerAnimalsClasses) {}

  // Both boards offer the same handler names, so the board named here alone decides whether a page
  // is switched on or off.
  void show(std::string_view page) { call("Activation", page); }
  void hide(std::string_view page) { call("DeActivation", page); }
};

// ---------------------------------------------------------------- contract with the scene data

TEST(AnimalsBoardContract, BothBoardsOfferTheSameSlotsAndHandlersInOrder) {
  std::vector<std::string> handlers;
  for (const PageCase& c : pageCases()) handlers.push_back(c.handler);
  // The fixed counts guard the tables themselves: a line lost from one of them fails here by
  // number. There are 59 animal pages plus Instructions and kidscover.
  ASSERT_EQ(handlers.size(), 61u);
  const std::vector<std::string> slots = expectedSlots();
  // 3 common slots, 59 models, 59 UI slots, 57 Reset slots and 41 sounds make 219.
  ASSERT_EQ(slots.size(), 219u);

  for (std::string_view name : {"Activation", "DeActivation"}) {
    SCOPED_TRACE(name);
    const platform::ClassInfo& info = board(name);
    EXPECT_EQ(registeredSlots(info), slots);
    EXPECT_EQ(registeredHandlers(info), handlers);
    // The boards act only when a handler is called and ask for no per-frame update.
    EXPECT_FALSE(info.ticks);
  }
}

// ---------------------------------------------------------------- each handler's writes

struct BoardSide {
  const char* className;
  // The value each write of this board must carry: true for Activation, false for DeActivation.
  bool value;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoardSide. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const BoardSide& s, std::ostream* os) { *os << s.className; }

class HandlerWrites : public BoardTest, public ::testing::WithParamInterface<BoardSide> {};

// Compares every write the handler makes, whether or not it changes a flag. Pages run one after
// another without a reset, so Magic already has its final value from the second page that writes
// it on, and the write still has to appear.
TEST_P(HandlerWrites, EveryHandlerWritesItsPageInOrder) {
  const BoardSide side = GetParam();
  addBoard(side.className);
  watch();
  for (const PageCase& page : pageCases()) {
    SCOPED_TRACE(page.handler);
    // Cleared for each page, so the names compared below belong to this call alone.
    recorder.clear();
    call(side.className, page.handler);
    EXPECT_EQ(recorder.names(), page.writes);
    for (const Write& w : recorder.writes) EXPECT_EQ(w.value, side.value) << w.object;
    EXPECT_TRUE(recorder.failures.empty());
  }
}

// The generator turns the class name into the test name, so the two cases read as Activation and
// DeActivation instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Boards, HandlerWrites,
                         ::testing::Values(BoardSide{"Activation", true}, BoardSide{"DeActivation", false}),
                         [](const auto& info) { return std::string(info.param.className); });

// ---------------------------------------------------------------- the book's shared objects

class AnimalsBook : public BoardTest {
 protected:
  // Both boards are bound to the same objects, so what one switches on the other can switch off.
  // The tests built on this class depend on that sharing.
  AnimalsBook() {
    addBoard("Activation");
    addBoard("DeActivation");
    watch();
  }
};

// Each page is fully hidden again before the next one is shown. Shared objects such as Magic are
// therefore off at the start of every round, and a write missing from a show can't be masked by
// the page before it.
TEST_F(AnimalsBook, ShowThenHideLeavesEveryObjectOfThePageOff) {
  for (const PageCase& page : pageCases()) {
    SCOPED_TRACE(page.handler);
    show(page.handler);
    expectShown(page.writes, true);
    hide(page.handler);
    expectShown(page.writes, false);
  }
  EXPECT_TRUE(recorder.failures.empty());
}

// The boards keep no count of the pages that use an object. Hiding bat writes false to Magic
// although cat is still shown, and the same holds the other way round.
TEST_F(AnimalsBook, HidingEitherOfTwoPagesSwitchesTheSparkleOffAndLeavesTheOtherPage) {
  for (const auto& [hidden, kept] : {std::pair{"bat", "cat"}, std::pair{"cat", "bat"}}) {
    SCOPED_TRACE(hidden);
    show("bat");
    show("cat");
    hide(hidden);
    EXPECT_FALSE(shown("Magic"));
    // A copy, because writesOf returns a reference into the shared table, which must not lose its
    // last element.
    std::vector<std::string> rest = writesOf(kept);
    rest.pop_back();  // Magic
    expectShown(rest, true);
    // Hides the second page too, so the next round starts with both pages off.
    hide(kept);
  }
}

struct SharedSound {
  const char* first;
  const char* second;
  const char* sound;
  // The model slot of the second page, in slot spelling: the handler is indianElephant but the
  // slot is IndianElephant. The UI and Reset names are built from it.
  const char* secondModel;
};
void PrintTo(const SharedSound& s, std::ostream* os) { *os << s.first << " and " << s.second; }

class SharedSounds : public AnimalsBook, public ::testing::WithParamInterface<SharedSound> {};

// Hiding the first page silences a sound that the second page also uses, while the second page's
// own model, UI and Reset objects stay on. Each pair is tried in both orders, so the result does
// not depend on which page was shown first.
TEST_P(SharedSounds, HidingOnePageSwitchesTheSharedSoundOffWhileTheOtherStaysShown) {
  const SharedSound s = GetParam();
  show(s.first);
  show(s.second);
  EXPECT_TRUE(shown(s.sound));
  hide(s.first);
  EXPECT_FALSE(shown(s.sound));
  EXPECT_TRUE(shown(s.secondModel));
  EXPECT_TRUE(shown(std::string(s.secondModel) + "UI"));
  EXPECT_TRUE(shown("Reset" + std::string(s.secondModel)));
}

INSTANTIATE_TEST_SUITE_P(
    Book, SharedSounds,
    ::testing::Values(SharedSound{"africanelephant", "indianElephant", "ElephantSound", "IndianElephant"},
                      SharedSound{"indianElephant", "africanelephant", "ElephantSound", "AfricanElephant"},
                      SharedSound{"domesticPig", "mudPig", "PigSound", "MudPig"},
                      SharedSound{"mudPig", "domesticPig", "PigSound", "DomesticPig"},
                      SharedSound{"longhornCattle", "scottlandCattle", "CattleSound", "ScottlandCattle"},
                      SharedSound{"scottlandCattle", "longhornCattle", "CattleSound", "LonghornCattle"}),
    [](const auto& info) { return std::string(info.param.first) + "_then_" + info.param.second; });

// The Instructions page writes a single object, Instruction, while kidscover writes KidsCover and
// Magic.
TEST_F(AnimalsBook, InstructionsLeaveTheSparkleAloneButTheCoverSwitchesIt) {
  show("Instructions");
  EXPECT_TRUE(shown("Instruction"));
  EXPECT_FALSE(shown("Magic"));

  // The sparkle is switched on by another page first. Hiding Instructions would reveal a stray
  // write to Magic here, which the earlier check with Magic already off could not show for a hide.
  show("bat");
  hide("Instructions");
  EXPECT_FALSE(shown("Instruction"));
  EXPECT_TRUE(shown("Magic"));
  // Switches Magic off again, so that the cover has to turn it on itself.
  hide("bat");

  show("kidscover");
  EXPECT_TRUE(shown("KidsCover"));
  EXPECT_TRUE(shown("Magic"));
  hide("kidscover");
  EXPECT_FALSE(shown("KidsCover"));
  EXPECT_FALSE(shown("Magic"));
}

// The recorder keeps writes that change nothing and marks them as unchanged. It is not cleared
// between the three calls, so their writes lie one after another in a single list.
TEST_F(AnimalsBook, HidingAPageNeverShownOrShowingAPageAgainChangesNothing) {
  hide("cat");
  show("bat");
  // The index at which the first show of bat begins, since the hide of cat made all the writes
  // before it.
  const std::size_t firstShow = writesOf("cat").size();
  show("bat");
  // Asserted before the loop so that the index ranges are known to line up: 5 writes for cat and
  // twice 5 for bat give 15.
  ASSERT_EQ(recorder.writes.size(), firstShow + 2 * writesOf("bat").size());
  for (std::size_t i = 0; i < recorder.writes.size(); ++i) {
    // Indexes 0 to 4 hide a page that was already off, 5 to 9 show bat for the first time, and 10
    // to 14 show it again. Only the middle group changes flags.
    const bool repeated = i < firstShow || i >= firstShow + writesOf("bat").size();
    EXPECT_EQ(recorder.writes[i].changed, !repeated) << recorder.writes[i].object;
  }
}

// ---------------------------------------------------------------- empty slots

struct BrokenSlot {
  const char* className;
  const char* handler;
  // Has to be one of the objects the handler writes, because the test looks it up in the page's
  // list and walks on from there.
  const char* slot;
  bool removeObject;      // the object is gone rather than the slot never filled
  const char* madeFirst;  // writes that happen before the failure
  const char* next;       // a page the broken slot is not part of
};
void PrintTo(const BrokenSlot& b, std::ostream* os) { *os << b.className << '.' << b.handler << " without " << b.slot; }

class EmptySlot : public AnimalsBook, public ::testing::WithParamInterface<BrokenSlot> {};

// A handler writes its slots in order and stops at the first empty one. The writes already made
// stand, the later ones are not made, and the board works normally on its next call.
TEST_P(EmptySlot, StopsTheHandlerAtThatSlotAndTheNextCallRunsAsUsual) {
  const BrokenSlot b = GetParam();
  const bool on = std::string_view(b.className) == "Activation";
  // Gives every object of the page the opposite of the value the handler writes. Afterwards an
  // object that still has this value was not reached.
  for (const auto& o : writesOf(b.handler)) object(o).setActive(!on);
  if (b.removeObject) {
    // The slot is left as it was and its object is taken away. The step lets the removal take
    // effect before the handler runs.
    engine.remove(&object(b.slot));
    engine.step();
  } else {
    // Empties the slot on the tested board only. The object itself remains, and the other board
    // still names it.
    slot(b.className, b.slot) = ObjectSlot();
  }
  recorder.clear();
  // Drops the lines logged during setup, so the entry read below comes from the handler call.
  engine.log().clear();

  call(b.className, b.handler);

  EXPECT_EQ(recorder.names(), words(b.madeFirst));
  for (const Write& w : recorder.writes) EXPECT_EQ(w.value, on) << w.object;
  ASSERT_TRUE(failedOnceOn(b.className, b.handler, b.slot));
  const platform::Log::Entry& line = engine.log().entries()[0];
  // The message has to name the board, the handler and the slot, so that a reader of the log can
  // find the empty slot in the scene data.
  for (std::string_view part : {b.className, b.handler, b.slot}) EXPECT_NE(line.message.find(part), std::string::npos);
  // The writes after the empty slot were not made.
  const std::vector<std::string>& all = writesOf(b.handler);
  // Starts one past the empty slot. For pug without DogSound that leaves only Magic, which must
  // still be off. For butterfly without Magic nothing follows, so the loop does not run.
  for (auto it = std::find(all.begin(), all.end(), b.slot) + 1; it != all.end(); ++it) EXPECT_NE(shown(*it), on) << *it;

  recorder.clear();
  // The broken slot stays broken, so the next page must not use it. The case without Magic goes on
  // with Instructions, the one page that does not write Magic, and the other cases go on with cat.
  call(b.className, b.next);
  EXPECT_EQ(recorder.names(), writesOf(b.next));
  EXPECT_TRUE(recorder.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Book, EmptySlot,
    ::testing::Values(BrokenSlot{"Activation", "bat", "ResetBat", false, "Bat BatUI", "cat"},
                      BrokenSlot{"DeActivation", "bat", "ResetBat", false, "Bat BatUI", "cat"},
                      BrokenSlot{"Activation", "bat", "Bat", false, "", "cat"},
                      BrokenSlot{"Activation", "butterfly", "Magic", false, "Butterfly ButterflyUI ButterflySound",
                                 "Instructions"},
                      BrokenSlot{"DeActivation", "kidscover", "KidsCover", false, "", "cat"},
                      BrokenSlot{"Activation", "pug", "DogSound", true, "Pug PugUI ResetPug", "cat"}),
    [](const auto& info) {
      // Gives names such as Activation_bat_ResetBat_empty and Activation_pug_DogSound_removed.
      // GoogleTest needs them to be unique, and here board, handler and slot together tell the
      // cases apart.
      return std::string(info.param.className) + "_" + info.param.handler + "_" + info.param.slot +
             (info.param.removeObject ? "_removed" : "_empty");
    });

// ---------------------------------------------------------------- the book's scene

class LeafwiseScene : public ::testing::Test {
 protected:
  // Each test gets its own engine with the scene freshly opened, so what the tour switches on does
  // not reach the slot test.
  void SetUp() override { openBundledScene(engine, "Leafwise"); }
  platform::Engine engine;
};

// Walks the slots of Activation and looks up the same names on DeActivation, which works because
// both boards register the same slot list.
TEST_F(LeafwiseScene, FillsEverySlotOfBothBoardsWithTheSameObjects) {
  SceneObject* holder = engine.find("Switchboards");
  ASSERT_NE(holder, nullptr);
  Component& on = componentOf(*holder, "Activation");
  Component& off = componentOf(*holder, "DeActivation");
  for (const platform::FieldInfo& f : on.classInfo().fields) {
    SceneObject* a = slotObject(on, f.name);
    EXPECT_NE(a, nullptr) << f.name;
    // Compares the pointers, so two different objects with equal names would fail. Pages could
    // otherwise be shown on one object and hidden on another.
    EXPECT_EQ(a, slotObject(off, f.name)) << f.name;
    // The null check above does not stop the test, so an empty slot is reported there and skipped
    // here, and the remaining slots are still examined.
    if (a) {
      EXPECT_FALSE(a->activeSelf()) << f.name << " should start hidden";
    }
  }
}

// Plays the stored scenario against the opened scene. A step that fails arrives as an exception,
// and its text becomes the test's message.
TEST_F(LeafwiseScene, TourOfEveryPagePassesWithoutFailures) {
  const platform::Scenario tour = platform::Scenario::load(contentDir() / "scenarios" / "Leafwise-tour.scenario");
  try {
    tour.play(engine);
  } catch (const platform::ScenarioFailure& e) {
    // Ends the test at once, so the log is examined only after a tour that ran to its end.
    FAIL() << e.what();
  }
  // Catches errors that were logged without stopping the scenario, and prints each message.
  for (const auto& entry : engine.log().entries()) EXPECT_NE(entry.level, platform::LogLevel::Error) << entry.message;
}

}  // namespace
