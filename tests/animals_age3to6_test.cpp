// The ages 3-to-6 animals book's switchboards, ActivationAge3to6 and
// DeActivationAge3to6: their slots and handlers as the scene data sees them,
// what each handler writes, the model that stays on after its page is lost,
// and the book's two scenes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "books/animals/register.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"
#include "switchboard_fixture.hpp"

namespace {

using namespace arbook::boardtest;

constexpr const char* kShowBoard = "ActivationAge3to6";
constexpr const char* kHideBoard = "DeActivationAge3to6";

// Each page handler in declaration order, with the objects it writes on the
// show board (switched on) and, after the bar, on the hide board (switched
// off).
constexpr std::string_view kPageWrites = R"(
Instructions: Instruction | Instruction
kidscover: KidsCover Magic | KidsCover Magic
africanelephant: AfricanElephant AfricanElephantUI Magic | AfricanElephantUI Magic
bat: Bat BatUI Magic | BatUI Magic
beagle: Beagle BeagleUI Magic | BeagleUI Magic
camel: Camel CamelUI Magic | CamelUI Magic
caneCorso: CaneCorso CaneCorsoUI Magic | CaneCorsoUI Magic
capeBuffalo: CapeBuffalo CapeBuffaloUI Magic | CapeBuffaloUI Magic
cat: Cat CatUI Magic | CatUI Magic
celticWolfhound: CelticWolfhound CelticWolfhoundUI Magic | CelticWolfhoundUI Magic
chick: Chick ChickUI Magic | ChickUI Magic
domesticPig: DomesticPig DomesticPigUI Magic | DomesticPigUI Magic
domesticSheep: DomesticSheep DomesticSheepUI Magic | DomesticSheepUI Magic
goliathSpider: GoliathSpider GoliathSpiderUI Magic | GoliathSpiderUI Magic
greenLizard: GreenLizard GreenLizardUI Magic | GreenLizardUI Magic
hellenicHound: HellenicHound HellenicHoundUI Magic | HellenicHoundUI Magic
horse: Horse HorseUI Magic | HorseUI Magic
leopard: Leopard LeopardUI Magic | LeopardUI Magic
longhornCattle: LonghornCattle LonghornCattleUI Magic | LonghornCattleUI Magic
mudPig: MudPig MudPigUI Magic | MudPigUI Magic
penguin: Penguin PenguinUI Magic | PenguinUI Magic
pug: Pug PugUI Magic | PugUI Magic
rhinoceros: Rhinoceros RhinocerosUI Magic | RhinocerosUI Magic
scottlandCattle: ScottlandCattle ScottlandCattleUI Magic | ScottlandCattleUI Magic
tiger: Tiger TigerUI Magic | TigerUI Magic
tucanoBird: TucanoBird TucanoBirdUI Magic | TucanoBirdUI Magic
zebra: Zebra ZebraUI Magic | ZebraUI Magic
lioness: Lioness LionessUI Magic | LionessUI Magic
lion: Lion LionUI Magic | LionUI Magic
whale: Whale WhaleUI Magic | WhaleUI Magic
giraffe: Giraffe GiraffeUI Magic | GiraffeUI Magic
boxTurtle: BoxTurtle BoxTurtleUI Magic | BoxTurtleUI Magic
seaTurtle: SeaTurtle SeaTurtleUI Magic | SeaTurtleUI Magic
indianElephant: IndianElephant IndianElephantUI Magic | IndianElephantUI Magic
brownBear: BrownBear BrownBearUI Magic | BrownBearUI Magic
butterfly: Butterfly ButterflyUI Magic | ButterflyUI Magic
chicken: Chicken ChickenUI Magic | ChickenUI Magic
crab: Crab CrabUI Magic | CrabUI Magic
crocodile: Crocodile CrocodileUI Magic | CrocodileUI Magic
deerMale: DeerMale DeerMaleUI Magic | DeerMaleUI Magic
deer: Deer DeerUI Magic | DeerUI Magic
fireSalamander: FireSalamander FireSalamanderUI Magic | FireSalamanderUI Magic
frog: Frog FrogUI Magic | FrogUI Magic
goat: Goat GoatUI Magic | GoatUI Magic
ibex: Ibex IbexUI Magic | IbexUI Magic
octopus: Octopus OctopusUI Magic | OctopusUI Magic
perchFish: PerchFish PerchFishUI Magic | PerchFishUI Magic
pike: Pike PikeUI Magic | PikeUI Magic
rat: Rat RatUI Magic | RatUI Magic
salmon: Salmon SalmonUI Magic | SalmonUI Magic
scorpion: Scorpion ScorpionUI Magic | ScorpionUI Magic
snail: Snail SnailUI Magic | SnailUI Magic
swanGoose: SwanGoose SwanGooseUI Magic | SwanGooseUI Magic
viper: Viper ViperUI Magic | ViperUI Magic
whiteShark: WhiteShark WhiteSharkUI Magic | WhiteSharkUI Magic
wildBoar: WildBoar WildBoarUI Magic | WildBoarUI Magic
wildRabbit: WildRabbit WildRabbitUI Magic | WildRabbitUI Magic
wolf: Wolf WolfUI Magic | WolfUI Magic
yellowFattailScorpion: YellowFattailScorpion YellowFattailScorpionUI Magic | YellowFattailScorpionUI Magic
snappingTurtle: SnappingTurtle SnappingTurtleUI Magic | SnappingTurtleUI Magic
)";

// The model slots in declaration order: the first edition's without ComodoDragon.
constexpr std::string_view kModels = R"(
AfricanElephant Bat Beagle Camel CaneCorso CapeBuffalo Cat CelticWolfhound Chick
DomesticPig DomesticSheep GoliathSpider GreenLizard HellenicHound Horse Leopard LonghornCattle MudPig
Penguin Pug Rhinoceros ScottlandCattle Tiger TucanoBird Zebra Lioness Lion Whale Giraffe BoxTurtle
SeaTurtle IndianElephant BrownBear Butterfly Chicken Crab Crocodile DeerMale Deer FireSalamander Frog
Goat Ibex Octopus PerchFish Pike Rat Salmon Scorpion Snail SwanGoose Viper WhiteShark WildBoar
WildRabbit Wolf YellowFattailScorpion SnappingTurtle
)";

struct PageCase {
  std::string handler;
  std::vector<std::string> shows;
  std::vector<std::string> hides;
};

const std::vector<PageCase>& pageCases() {
  // Parsed on first use and then shared, so the tests can loop over the pages by reference without
  // parsing the table again.
  static const std::vector<PageCase> cases = [] {
    std::vector<PageCase> out;
    for (const LabelledLine& line : labelledLines(kPageWrites)) {
      // Splits a line into its two lists. From the bat line, shows becomes Bat, BatUI, Magic and
      // hides becomes BatUI, Magic; the model is missing on the right because the hide board
      // leaves it on.
      const auto bar = line.rest.find('|');
      // A line without a bar is skipped silently; the count of 60 handlers in the contract test is
      // what would reveal a page lost this way.
      if (bar == std::string::npos) continue;
      out.push_back({line.label, words(line.rest.substr(0, bar)), words(line.rest.substr(bar + 1))});
    }
    return out;
  }();
  return cases;
}

const platform::ClassInfo& board(std::string_view className) {
  return registeredClass(className, arbook::registerAnimalsClasses);
}

// Both boards on one object, every slot filled with a hidden object named like
// the slot, like-named slots of the two boards sharing their object.
class Age3to6Board : public SwitchboardTest {
 protected:
  Age3to6Board() : SwitchboardTest(arbook::registerAnimalsClasses) {
    for (const char* name : {kShowBoard, kHideBoard}) addBoard(name);
    watch();
  }

  // The two boards use the same handler names, so the board decides what a call does: bat on the
  // show board switches three objects on, on the hide board it switches two off.
  void show(std::string_view p) { call(kShowBoard, p); }
  void hide(std::string_view p) { call(kHideBoard, p); }
};

// ---------------------------------------------------------------- contract with the scene data

TEST(Age3to6Contract, BothBoardsOfferTheSameSlotsAndHandlersInOrder) {
  std::vector<std::string> slots{"Magic", "Instruction", "KidsCover"};
  const std::vector<std::string> models = words(kModels);
  for (const auto& m : models) slots.push_back(m);
  // A second loop, because the declaration order has the models in one block and the cards in
  // another. With 58 models that makes 3 + 58 + 58 = 119 slots.
  for (const auto& m : models) slots.push_back(m + "UI");
  ASSERT_EQ(slots.size(), 119u);
  std::vector<std::string> handlers;
  for (const PageCase& c : pageCases()) handlers.push_back(c.handler);
  // 58 animals plus the two book-wide pages; a shorter table would otherwise weaken the loops over
  // pageCases() without a failure.
  ASSERT_EQ(handlers.size(), 60u);

  for (const char* name : {kShowBoard, kHideBoard}) {
    SCOPED_TRACE(name);
    const platform::ClassInfo& info = board(name);
    EXPECT_EQ(registeredSlots(info), slots);
    // Compared in order, so a handler moved within either class fails here as well as a missing
    // one; kPageWrites has to follow the declaration order.
    EXPECT_EQ(registeredHandlers(info), handlers);
    EXPECT_FALSE(info.ticks);
  }
}

// ---------------------------------------------------------------- each handler's writes

TEST_F(Age3to6Board, EveryShowAndHideHandlerWritesItsListInOrder) {
  // The pages are all shown first and then all hidden, without a reset between them. From the
  // third page on Magic is already on, and the write to it is still expected: the handlers do not
  // check the present state.
  for (const bool showing : {true, false}) {
    for (const PageCase& c : pageCases()) {
      SCOPED_TRACE((showing ? "show " : "hide ") + c.handler);
      recorder.clear();
      showing ? show(c.handler) : hide(c.handler);
      EXPECT_EQ(recorder.names(), showing ? c.shows : c.hides);
      for (const Write& w : recorder.writes) EXPECT_EQ(w.value, showing) << w.object;
      EXPECT_TRUE(recorder.failures.empty());
    }
  }
}

// ---------------------------------------------------------------- the book's pages

TEST_F(Age3to6Board, LosingAPageLeavesItsModelOnAndItsCardAndTheSparkleOff) {
  for (const PageCase& p : pageCases()) {
    // kidscover shows two objects and Instructions one, so they have no separate model and card to
    // read from positions 0 and 1.
    if (p.shows.size() != 3) continue;  // the two book-wide pages
    SCOPED_TRACE(p.handler);
    const std::string& model = p.shows[0];
    const std::string& card = p.shows[1];
    show(p.handler);
    hide(p.handler);
    // The model goes on with the first call and has no write in the hide list. Models of earlier
    // pages remain on too, but each page checks its own three objects and so does not depend on
    // that.
    EXPECT_TRUE(shown(model));
    EXPECT_FALSE(shown(card));
    EXPECT_FALSE(shown("Magic"));
  }
  EXPECT_TRUE(recorder.failures.empty());
}

TEST_F(Age3to6Board, ShowingAPageAgainAfterLosingItShowsAllThreeAndRewritesTheModelUnchanged) {
  show("bat");
  hide("bat");
  recorder.clear();
  show("bat");
  expectShown({"Bat", "BatUI", "Magic"}, true);
  ASSERT_EQ(recorder.writes.size(), 3u);
  // The changed flag tells a real switch from a repeated one: hide turned off BatUI and Magic, so
  // these two come on again, while Bat is written with the value it already has.
  EXPECT_FALSE(recorder.writes[0].changed) << "the model was still on";
  EXPECT_TRUE(recorder.writes[1].changed);
  EXPECT_TRUE(recorder.writes[2].changed);
}

TEST_F(Age3to6Board, HidingOneOfTwoShownPagesSwitchesTheSharedSparkleOffButNotTheOtherPage) {
  for (const auto& [hidden, kept] : {std::pair{"bat", "Cat"}, std::pair{"cat", "Bat"}}) {
    SCOPED_TRACE(hidden);
    show("bat");
    show("cat");
    // Magic is one object for both pages and goes off with either of them; the other page's card
    // is not in this handler's hide list and stays.
    hide(hidden);
    EXPECT_FALSE(shown("Magic"));
    EXPECT_TRUE(shown(std::string(kept) + "UI"));
    expectShown({"Bat", "Cat"}, true);  // both models stay on
    // Turns both cards off for the next round. The models cannot be reset this way and stay on,
    // which is the state the round expects at its end anyway.
    hide("bat");
    hide("cat");
  }
}

TEST_F(Age3to6Board, BookWidePagesSwitchTheirObjectOffOnTheHideSide) {
  show("kidscover");
  expectShown({"KidsCover", "Magic"}, true);
  hide("kidscover");
  expectShown({"KidsCover", "Magic"}, false);

  // Needed for the last check: hiding kidscover has just switched Magic off, and it has to be on
  // again before one can see that Instructions does not write it.
  show("bat");
  show("Instructions");
  hide("Instructions");
  EXPECT_FALSE(shown("Instruction"));
  EXPECT_TRUE(shown("Magic")) << "the instructions page leaves the sparkle effect alone";
}

// ---------------------------------------------------------------- empty slots

struct BrokenSlot {
  const char* className;
  const char* handler;
  const char* slot;
  const char* madeFirst;  // writes made before the failure
  const char* next;       // a page the empty slot is not part of
};
void PrintTo(const BrokenSlot& b, std::ostream* os) { *os << b.className << '.' << b.handler << " without " << b.slot; }

class Age3to6EmptySlot : public Age3to6Board, public ::testing::WithParamInterface<BrokenSlot> {};

TEST_P(Age3to6EmptySlot, StopsTheHandlerThereAndTheEngineLogsIt) {
  const BrokenSlot b = GetParam();
  // Empties the slot on one board; the like-named slot of the other board keeps its object. In the
  // second case the show board loses Magic, so bat still writes Bat and BatUI before it fails.
  slot(b.className, b.slot) = ObjectSlot();
  engine.log().clear();

  call(b.className, b.handler);

  EXPECT_EQ(recorder.names(), words(b.madeFirst));
  ASSERT_TRUE(failedOnceOn(b.className, b.handler, b.slot));

  recorder.clear();
  call(b.className, b.next);  // the next event is handled as usual
  EXPECT_TRUE(recorder.failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Book, Age3to6EmptySlot,
                         ::testing::Values(BrokenSlot{kShowBoard, "bat", "BatUI", "Bat", "cat"},
                                           BrokenSlot{kShowBoard, "bat", "Magic", "Bat BatUI", "Instructions"},
                                           BrokenSlot{kHideBoard, "bat", "Magic", "BatUI", "Instructions"},
                                           BrokenSlot{kHideBoard, "kidscover", "KidsCover", "", "cat"}),
                         [](const auto& info) {
                           // The slot belongs in the name because bat on the show board appears
                           // twice, once without BatUI and once without Magic. GoogleTest requires
                           // distinct names.
                           return std::string(info.param.className) + "_" + info.param.handler + "_" + info.param.slot;
                         });

TEST_F(Age3to6Board, TheHideBoardNeverReadsItsModelSlots) {
  // The contract with the scene data requires these slots on the hide board, but its handlers do
  // not touch them: had one done so, the empty slot would be recorded as a failure.
  for (const auto& m : words(kModels)) slot(kHideBoard, m) = ObjectSlot();
  for (const PageCase& c : pageCases()) hide(c.handler);
  EXPECT_TRUE(recorder.failures.empty());
}

// ---------------------------------------------------------------- the book's scenes

class Age3to6Scenes : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { openBundledScene(engine, GetParam()); }
  platform::Engine engine;
};

TEST_P(Age3to6Scenes, FillEverySlotOfBothBoardsWithTheSameHiddenObjects) {
  SceneObject* holder = engine.find("Switchboards");
  ASSERT_NE(holder, nullptr);
  Component& on = componentOf(*holder, kShowBoard);
  Component& off = componentOf(*holder, kHideBoard);
  // Walking the show board's fields is enough, as the contract test requires both boards to have
  // the same slots.
  for (const platform::FieldInfo& f : on.classInfo().fields) {
    SceneObject* a = slotObject(on, f.name);
    ASSERT_NE(a, nullptr) << f.name;
    // Both boards must point at the same object, or the hide handler would switch off something
    // other than what the show handler switched on.
    EXPECT_EQ(a, slotObject(off, f.name)) << f.name;
    EXPECT_FALSE(a->activeSelf()) << f.name << " should start hidden";
  }
}

TEST_P(Age3to6Scenes, BindEveryPageToItsHandlersOnBothBoards) {
  for (const PageCase& c : pageCases()) {
    SCOPED_TRACE(c.handler);
    platform::PageAnchor* anchor = platform::findPageAnchor(engine, c.handler);
    ASSERT_NE(anchor, nullptr);
    // Both lists are checked before front() is used below, which needs a non-empty list. ASSERT
    // ends the test at the first page without a binding.
    ASSERT_FALSE(anchor->onFound.empty());
    ASSERT_FALSE(anchor->onLost.empty());
    // The board's handler has to be the first binding; further ones may follow and are not
    // examined.
    const platform::Binding& found = anchor->onFound.bindings().front();
    const platform::Binding& lost = anchor->onLost.bindings().front();
    EXPECT_EQ(found.component->classInfo().name, kShowBoard);
    EXPECT_EQ(found.handler->name, c.handler);
    EXPECT_EQ(lost.component->classInfo().name, kHideBoard);
    EXPECT_EQ(lost.handler->name, c.handler);
  }
}

// Each scene test runs once per catalogue name, giving for example scene_3to6 as the suffix.
INSTANTIATE_TEST_SUITE_P(Catalogued, Age3to6Scenes, ::testing::Values("Age3to6", "3to6"),
                         [](const auto& info) { return std::string("scene_") + info.param; });

TEST(Age3to6Content, BothMenuRoutesLoadTheSameBook) {
  const auto content = platform::Content::load(contentDir());
  // Two catalogue names, one file: an edit to the book's scene reaches both routes, and splitting
  // them would fail here.
  EXPECT_EQ(content.sceneFile("Age3to6"), content.sceneFile("3to6"));
}

}  // namespace
