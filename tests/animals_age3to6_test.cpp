// The ages 3-to-6 animals book's switchboards, ActivationAge3to6 and
// DeActivationAge3to6: their slots and handlers as the scene data sees them,
// what each handler writes, the model that stays on after its page is lost,
// and the book's two scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "books/animals/register.hpp"
#include "platform/classdb.hpp"
#include "platform/content.hpp"
#include "platform/engine.hpp"
#include "platform/tracker.hpp"
#include "platform/ui.hpp"

namespace {

using platform::Component;
using platform::ObjectSlot;
using platform::SceneObject;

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

std::vector<std::string> words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct PageCase {
  std::string handler;
  std::vector<std::string> shows;
  std::vector<std::string> hides;
};

const std::vector<PageCase>& pageCases() {
  static const std::vector<PageCase> cases = [] {
    std::vector<PageCase> out;
    std::istringstream in{std::string(kPageWrites)};
    for (std::string line; std::getline(in, line);) {
      const auto colon = line.find(':');
      const auto bar = line.find('|');
      if (colon == std::string::npos || bar == std::string::npos) continue;
      out.push_back({line.substr(0, colon), words(line.substr(colon + 1, bar - colon - 1)), words(line.substr(bar + 1))});
    }
    return out;
  }();
  return cases;
}

const platform::ClassInfo& board(std::string_view className) {
  arbook::registerAnimalsClasses();
  const platform::ClassInfo* info = platform::ClassDB::instance().find(className);
  if (!info) throw std::logic_error(std::string(className) + " is not registered");
  return *info;
}

struct Write {
  std::string object;
  bool value;
  bool changed;
};

class Recorder : public platform::EngineObserver {
 public:
  void onActiveWrite(const SceneObject& object, bool value, bool changed) override {
    writes.push_back({object.name(), value, changed});
  }
  void onFailure(const platform::Failure& failure) override { failures.push_back(failure); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Write& w : writes) out.push_back(w.object);
    return out;
  }
  void clear() {
    writes.clear();
    failures.clear();
  }
  std::vector<Write> writes;
  std::vector<platform::Failure> failures;
};

// Both boards on one object, every slot filled with a hidden object named like
// the slot, like-named slots of the two boards sharing their object.
class Age3to6Board : public ::testing::Test {
 protected:
  Age3to6Board() {
    engine.log().setConsole(false);
    holder = &engine.createObject("Switchboards");
    SceneObject& content = engine.createObject("Content");
    for (const char* name : {kShowBoard, kHideBoard}) {
      Component& c = engine.addComponent(*holder, board(name));
      for (const platform::FieldInfo& f : c.classInfo().fields) {
        SceneObject*& o = objects[f.name];
        if (!o) {
          o = &engine.createObject(f.name, &content);
          o->setActive(false);
        }
        slot(c, f.name) = ObjectSlot(o);
      }
      boards[name] = &c;
    }
    engine.addObserver(&recorder);
  }
  ~Age3to6Board() override { engine.removeObserver(&recorder); }

  static ObjectSlot& slot(Component& c, std::string_view name) {
    const platform::FieldInfo* f = c.classInfo().field(name);
    if (!f || f->kind != platform::FieldKind::Object) throw std::invalid_argument("no slot " + std::string(name));
    return *static_cast<ObjectSlot*>(f->address(&c));
  }
  // Calls `handler` the way a page event does: by name, through the engine.
  void call(std::string_view className, std::string_view handler) {
    Component& c = *boards.at(std::string(className));
    const platform::HandlerInfo* h = c.classInfo().handler(handler);
    ASSERT_NE(h, nullptr) << className << " has no handler " << handler;
    engine.invoke(platform::Binding{platform::ObjectRef(holder), &c, h});
  }
  void show(std::string_view p) { call(kShowBoard, p); }
  void hide(std::string_view p) { call(kHideBoard, p); }
  bool shown(const std::string& object) const { return objects.at(object)->activeSelf(); }
  void expectShown(const std::vector<std::string>& names, bool on) const {
    for (const auto& n : names) EXPECT_EQ(shown(n), on) << n;
  }

  platform::Engine engine;
  Recorder recorder;
  SceneObject* holder = nullptr;
  std::map<std::string, SceneObject*> objects;
  std::map<std::string, Component*> boards;
};

// ---------------------------------------------------------------- contract with the scene data

TEST(Age3to6Contract, BothBoardsOfferTheSameSlotsAndHandlersInOrder) {
  std::vector<std::string> slots{"Magic", "Instruction", "KidsCover"};
  const std::vector<std::string> models = words(kModels);
  for (const auto& m : models) slots.push_back(m);
  for (const auto& m : models) slots.push_back(m + "UI");
  ASSERT_EQ(slots.size(), 119u);
  std::vector<std::string> handlers;
  for (const PageCase& c : pageCases()) handlers.push_back(c.handler);
  ASSERT_EQ(handlers.size(), 60u);

  for (const char* name : {kShowBoard, kHideBoard}) {
    SCOPED_TRACE(name);
    const platform::ClassInfo& info = board(name);
    std::unique_ptr<Component> fresh = info.create();
    std::vector<std::string> fields;
    std::uintptr_t previous = 0;
    for (const platform::FieldInfo& f : info.fields) {
      fields.push_back(f.name);
      EXPECT_EQ(f.kind, platform::FieldKind::Object) << f.name;
      EXPECT_TRUE(f.settable) << f.name;
      const void* at = f.address(fresh.get());
      EXPECT_LT(previous, reinterpret_cast<std::uintptr_t>(at)) << f.name << " registered out of declaration order";
      previous = reinterpret_cast<std::uintptr_t>(at);
      EXPECT_TRUE(static_cast<const ObjectSlot*>(at)->empty()) << f.name;
    }
    EXPECT_EQ(fields, slots);
    std::vector<std::string> registered;
    for (const platform::HandlerInfo& h : info.handlers) registered.push_back(h.name);
    EXPECT_EQ(registered, handlers);
    EXPECT_FALSE(info.ticks);
  }
}

// ---------------------------------------------------------------- each handler's writes

TEST_F(Age3to6Board, EveryShowAndHideHandlerWritesItsListInOrder) {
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
    if (p.shows.size() != 3) continue;  // the two book-wide pages
    SCOPED_TRACE(p.handler);
    const std::string& model = p.shows[0];
    const std::string& card = p.shows[1];
    show(p.handler);
    hide(p.handler);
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
  EXPECT_FALSE(recorder.writes[0].changed) << "the model was still on";
  EXPECT_TRUE(recorder.writes[1].changed);
  EXPECT_TRUE(recorder.writes[2].changed);
}

TEST_F(Age3to6Board, HidingOneOfTwoShownPagesSwitchesTheSharedSparkleOffButNotTheOtherPage) {
  for (const auto& [hidden, kept] : {std::pair{"bat", "Cat"}, std::pair{"cat", "Bat"}}) {
    SCOPED_TRACE(hidden);
    show("bat");
    show("cat");
    hide(hidden);
    EXPECT_FALSE(shown("Magic"));
    EXPECT_TRUE(shown(std::string(kept) + "UI"));
    expectShown({"Bat", "Cat"}, true);  // both models stay on
    hide("bat");
    hide("cat");
  }
}

TEST_F(Age3to6Board, BookWidePagesSwitchTheirObjectOffOnTheHideSide) {
  show("kidscover");
  expectShown({"KidsCover", "Magic"}, true);
  hide("kidscover");
  expectShown({"KidsCover", "Magic"}, false);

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
  slot(*boards.at(b.className), b.slot) = ObjectSlot();
  engine.log().clear();

  call(b.className, b.handler);

  EXPECT_EQ(recorder.names(), words(b.madeFirst));
  ASSERT_EQ(recorder.failures.size(), 1u);
  EXPECT_EQ(recorder.failures[0].className, b.className);
  EXPECT_EQ(recorder.failures[0].operation, b.handler);
  EXPECT_EQ(recorder.failures[0].slot, b.slot);
  ASSERT_EQ(engine.log().entries().size(), 1u);
  EXPECT_EQ(engine.log().entries()[0].level, platform::LogLevel::Error);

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
                           return std::string(info.param.className) + "_" + info.param.handler + "_" + info.param.slot;
                         });

TEST_F(Age3to6Board, TheHideBoardNeverReadsItsModelSlots) {
  for (const auto& m : words(kModels)) slot(*boards.at(kHideBoard), m) = ObjectSlot();
  for (const PageCase& c : pageCases()) hide(c.handler);
  EXPECT_TRUE(recorder.failures.empty());
}

// ---------------------------------------------------------------- the book's scenes

class Age3to6Scenes : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    arbook::registerAllClasses();  // the scene files use classes of every subsystem
    engine.log().setConsole(false);
    engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(contentDir())));
    engine.openScene(GetParam());
  }
  static std::filesystem::path contentDir() { return std::filesystem::path(ARBOOK_SOURCE_DIR) / "content"; }
  static Component& component(SceneObject& o, std::string_view className) {
    for (const auto& c : o.components())
      if (c->classInfo().name == className) return *c;
    throw std::invalid_argument(o.path() + " carries no " + std::string(className));
  }
  static const ObjectSlot& slotOf(Component& c, std::string_view name) {
    return *static_cast<const ObjectSlot*>(c.classInfo().field(name)->address(&c));
  }
  platform::Engine engine;
};

TEST_P(Age3to6Scenes, FillEverySlotOfBothBoardsWithTheSameHiddenObjects) {
  SceneObject* holder = engine.find("Switchboards");
  ASSERT_NE(holder, nullptr);
  Component& on = component(*holder, kShowBoard);
  Component& off = component(*holder, kHideBoard);
  for (const platform::FieldInfo& f : on.classInfo().fields) {
    const ObjectSlot& a = slotOf(on, f.name);
    ASSERT_FALSE(a.empty()) << f.name;
    EXPECT_EQ(a.get(), slotOf(off, f.name).get()) << f.name;
    EXPECT_FALSE(a.get()->activeSelf()) << f.name << " should start hidden";
  }
}

TEST_P(Age3to6Scenes, BindEveryPageToItsHandlersOnBothBoards) {
  for (const PageCase& c : pageCases()) {
    SCOPED_TRACE(c.handler);
    platform::PageAnchor* anchor = platform::findPageAnchor(engine, c.handler);
    ASSERT_NE(anchor, nullptr);
    ASSERT_FALSE(anchor->onFound.empty());
    ASSERT_FALSE(anchor->onLost.empty());
    const platform::Binding& found = anchor->onFound.bindings().front();
    const platform::Binding& lost = anchor->onLost.bindings().front();
    EXPECT_EQ(found.component->classInfo().name, kShowBoard);
    EXPECT_EQ(found.handler->name, c.handler);
    EXPECT_EQ(lost.component->classInfo().name, kHideBoard);
    EXPECT_EQ(lost.handler->name, c.handler);
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogued, Age3to6Scenes, ::testing::Values("Age3to6", "3to6"),
                         [](const auto& info) { return std::string("scene_") + info.param; });

TEST(Age3to6Content, BothMenuRoutesLoadTheSameBook) {
  const auto content = platform::Content::load(std::filesystem::path(ARBOOK_SOURCE_DIR) / "content");
  EXPECT_EQ(content.sceneFile("Age3to6"), content.sceneFile("3to6"));
}

}  // namespace
