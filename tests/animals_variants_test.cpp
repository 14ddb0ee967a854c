// The variant switcher, ExtraAnimalActivation: its irregular slot and handler
// names, every handler's writes, one member shown at a time, group hides that
// spare the first member, and how the book scenes wire it.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "books/animals/register.hpp"
#include "platform/components/ui.hpp"
#include "platform/core/classdb.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"
#include "switchboard_fixture.hpp"

namespace {

using namespace arbook::boardtest;

// The one spelling of the class name for this whole file: the fixture adds the component by it,
// the scene tests look it up by it, and the expected failure is matched against it.
constexpr const char* kSwitcher = "ExtraAnimalActivation";

// Every handler in declaration order with its writes in order: + switches the
// object on, - switches it off. A blank line separates the groups; each
// group's last line is its group hide handler.
constexpr std::string_view kHandlerWrites = R"(
africanelephant: +AfricanElephan -IndianElephant +AfricanElephanUI -IndianElephantUI
Indianlephant: -AfricanElephan +IndianElephant -AfricanElephanUI +IndianElephantUI
DeIndianlephant: -IndianElephant -IndianElephantUI

beagle: +Beagle -Pug -Cane -Celtic -Hellnic +BeagleUI -PugUI -CaneUI -CelticUI -HellnicUI
pug: -Beagle +Pug -Cane -Celtic -Hellnic -BeagleUI +PugUI -CaneUI -CelticUI -HellnicUI
cane: -Beagle -Pug +Cane -Celtic -Hellnic -BeagleUI -PugUI +CaneUI -CelticUI -HellnicUI
celtic: -Beagle -Pug -Cane +Celtic -Hellnic -BeagleUI -PugUI -CaneUI +CelticUI -HellnicUI
hellnic: -Beagle -Pug -Cane -Celtic +Hellnic -BeagleUI -PugUI -CaneUI -CelticUI +HellnicUI
DeOtherDogs: -Pug -Cane -Celtic -Hellnic -PugUI -CaneUI -CelticUI -HellnicUI

chicken: +Chicken -Chick +ChickenUI -ChickUI
chick: -Chicken +Chick -ChickenUI +ChickUI
DeChick: -Chick -ChickUI

domesticpig: +Domesticpig -MudPig -Boar +DomesticpigUI -MudPigUI -BoarUI
mudpig: -Domesticpig +MudPig -Boar -DomesticpigUI +MudPigUI -BoarUI
boar: -Domesticpig -MudPig +Boar -DomesticpigUI -MudPigUI +BoarUI
Depig: -MudPig -Boar -MudPigUI -BoarUI

lion: +Lion -Lioness +LionUI -LionessUI
lioness: -Lion +Lioness -LionUI +LionessUI
DeLioness: -Lioness -LionessUI

boxTurtle: +BoxTurtle -SeaTurtle -Snapping +BoxTurtleUI -SeaTurtleUI -SnappingUI
seaTurtle: -BoxTurtle +SeaTurtle -Snapping -BoxTurtleUI +SeaTurtleUI -SnappingUI
snapping: -BoxTurtle -SeaTurtle +Snapping -BoxTurtleUI -SeaTurtleUI +SnappingUI
DeTurtle: -SeaTurtle -Snapping -SeaTurtleUI -SnappingUI

deer: +Deer -MaleDeer -Ibex +DeerUI -MaleDeerUI -IbexUI
maledeer: -Deer +MaleDeer -Ibex -DeerUI +MaleDeerUI -IbexUI
ibex: -Deer -MaleDeer +Ibex -DeerUI -MaleDeerUI +IbexUI
Dedeer: -MaleDeer -Ibex -MaleDeerUI -IbexUI

perch: +Perch -Pike -Salmon +PerchUI -PikeUI -SalmonUI
pike: -Perch +Pike -Salmon -PerchUI +PikeUI -SalmonUI
salmon: -Perch -Pike +Salmon -PerchUI -PikeUI +SalmonUI
DeFish: -Pike -Salmon -PikeUI -SalmonUI

scorpion: +Scorpion -YellowScorpion +ScorpionUI -YellowScorpionUI
yellowscorpion: -Scorpion +YellowScorpion -ScorpionUI +YellowScorpionUI
DeScorpion: -YellowScorpion -YellowScorpionUI
)";

// The slots in declaration order: each member's model, then its card.
constexpr std::string_view kSlots = R"(
AfricanElephan AfricanElephanUI IndianElephant IndianElephantUI
Beagle BeagleUI Pug PugUI Cane CaneUI Celtic CelticUI Hellnic HellnicUI
Chicken ChickenUI Chick ChickUI
Domesticpig DomesticpigUI MudPig MudPigUI Boar BoarUI
Lion LionUI Lioness LionessUI
BoxTurtle BoxTurtleUI SeaTurtle SeaTurtleUI Snapping SnappingUI
Deer DeerUI MaleDeer MaleDeerUI Ibex IbexUI
Perch PerchUI Pike PikeUI Salmon SalmonUI
Scorpion ScorpionUI YellowScorpion YellowScorpionUI
)";

using WriteList = std::vector<std::pair<std::string, bool>>;

// One parsed line of kHandlerWrites. The group is the line's paragraph index, counted from zero,
// so it can also index kFirstMembers in the scene test.
struct HandlerCase {
  std::string handler;
  WriteList writes;
  bool memberHandler;  // false for the group hide handler
  std::size_t group;
};

// The table is parsed once, on first use, and lives until the program ends, so the references
// handed out here and by handlerCase() stay valid.
const std::vector<HandlerCase>& handlerCases() {
  static const std::vector<HandlerCase> cases = [] {
    std::vector<HandlerCase> out;
    // A handler counts as a group hide when its label starts with a capital "De". The check is
    // case-sensitive: deer is a member handler, while Dedeer and Depig hide their groups. A member
    // handler with a name like "DeNew" would be misfiled and skipped by the one-member-at-a-time
    // test.
    for (const LabelledLine& line : labelledLines(kHandlerWrites))
      out.push_back({line.label, signedWrites(line.rest), !line.label.starts_with("De"), line.paragraph});
    return out;
  }();
  return cases;
}

// The slots of a group: what its first member handler writes.
std::vector<std::string> groupSlots(std::size_t group) {
  // This relies on each group's first line being a member handler, since those write every slot of
  // the group while the hide line leaves out the first member. The order is all models, then all
  // cards: group 0 gives AfricanElephan, IndianElephant, AfricanElephanUI, IndianElephantUI.
  for (const HandlerCase& c : handlerCases())
    if (c.group == group) {
      std::vector<std::string> out;
      for (const auto& [name, value] : c.writes) out.push_back(name);
      return out;
    }
  throw std::invalid_argument("no such group");
}

// Throws on an unknown name, so a typo in a test ends that test with the name in the message and
// is not compared with an empty list.
const HandlerCase& handlerCase(std::string_view handler) {
  for (const HandlerCase& c : handlerCases())
    if (c.handler == handler) return c;
  throw std::invalid_argument("no handler " + std::string(handler) + " in the test table");
}

const platform::ClassInfo& switcherClass() { return registeredClass(kSwitcher, arbook::registerAnimalsClasses); }

// The switcher with every slot filled by an object named like the slot.
class VariantSwitcher : public SwitchboardTest {
 protected:
  VariantSwitcher() : SwitchboardTest(arbook::registerAnimalsClasses) {
    switcher = &addBoard(kSwitcher);
    watch();
  }

  ObjectSlot& slot(std::string_view name) { return SwitchboardTest::slot(*switcher, name); }
  void call(std::string_view handler) { SwitchboardTest::call(*switcher, handler); }
  // Sets flags without recording them.
  void set(const std::vector<std::string>& names, bool on) {
    // The recorder is detached only for the setup writes and attached again at once, so a handler
    // called right afterwards is recorded without these flags in front of its own writes.
    engine.removeObserver(&recorder);
    for (const auto& n : names) object(n).setActive(on);
    engine.addObserver(&recorder);
  }
  std::vector<std::string> all() const {
    std::vector<std::string> out;
    for (const auto& [name, o] : objects) out.push_back(name);
    return out;
  }

  Component* switcher = nullptr;
};

// ---------------------------------------------------------------- contract with the scene data

TEST(VariantSwitcherContract, OffersItsSlotsAndHandlersUnderTheirExactNamesInOrder) {
  const platform::ClassInfo& info = switcherClass();
  const std::vector<std::string> fields = registeredSlots(info);
  // Whole lists are compared, so a missing, extra, renamed or reordered slot fails here.
  EXPECT_EQ(fields, words(kSlots));
  // Nine groups hold 2, 5, 2, 3, 2, 3, 3, 3 and 2 members, 25 in all, and each has a model and a
  // card: 50 slots.
  EXPECT_EQ(fields.size(), 50u);

  std::vector<std::string> expected;
  for (const HandlerCase& c : handlerCases()) expected.push_back(c.handler);
  const std::vector<std::string> registered = registeredHandlers(info);
  EXPECT_EQ(registered, expected);
  // 25 member handlers and one hide handler for each of the nine groups make 34.
  EXPECT_EQ(registered.size(), 34u);
  EXPECT_FALSE(info.ticks);
}

// ---------------------------------------------------------------- each handler's writes

TEST_F(VariantSwitcher, EveryHandlerWritesItsListInOrder) {
  for (const HandlerCase& c : handlerCases()) {
    SCOPED_TRACE(c.handler);
    // One switcher serves all the cases, so flags carry over from handler to handler. That does
    // not disturb the comparison, because a write is recorded even if the flag already had that
    // value; only the earlier writes have to be dropped.
    recorder.clear();
    call(c.handler);
    EXPECT_EQ(recorder.list(), c.writes);
    EXPECT_TRUE(recorder.failures.empty());
  }
}

TEST_F(VariantSwitcher, NoHandlerTouchesAnotherGroup) {
  for (const HandlerCase& c : handlerCases()) {
    SCOPED_TRACE(c.handler);
    const std::vector<std::string> own = groupSlots(c.group);
    const std::set<std::string> mine(own.begin(), own.end());
    set(all(), true);
    recorder.clear();
    call(c.handler);
    // Both checks are needed. With everything switched on beforehand, a stray hide shows up in the
    // flags below, but a stray show would change nothing and can only be seen among the recorded
    // writes.
    for (const Write& w : recorder.writes) EXPECT_TRUE(mine.contains(w.object)) << w.object;
    for (const auto& [name, o] : objects)
      if (!mine.contains(name)) {
        EXPECT_TRUE(o->activeSelf()) << name;
      }
  }
}

// ---------------------------------------------------------------- one member at a time

TEST_F(VariantSwitcher, AfterAnyMemberHandlerExactlyThatMemberIsShownWhateverWasShownBefore) {
  for (const HandlerCase& c : handlerCases()) {
    if (!c.memberHandler) continue;
    const std::vector<std::string> group = groupSlots(c.group);
    // Before: nothing, everything, or every other member shown.
    std::vector<std::string> others;
    // The slots the handler switches off are the other members' models and cards; for pug these
    // are eight of the ten dog slots.
    for (const auto& [name, on] : c.writes)
      if (!on) others.push_back(name);
    // For pug the three starting states have 0, 10 and 8 slots shown. The group is switched off
    // before each one is set up, so nothing left by the previous round leaks into it.
    for (const auto& before : {std::vector<std::string>{}, group, others}) {
      SCOPED_TRACE(c.handler + " after " + std::to_string(before.size()) + " shown");
      set(group, false);
      set(before, true);
      call(c.handler);
      for (const auto& [name, on] : c.writes) EXPECT_EQ(shown(name), on) << name;
    }
  }
}

TEST_F(VariantSwitcher, GroupHideRightAfterTheFirstMemberChangesNothing) {
  // Each pair names a group's first member handler and its hide handler. The hide list leaves out
  // the first member, so with that member showing every write finds its flag already off.
  for (const auto& [first, hide] : {std::pair{"africanelephant", "DeIndianlephant"}, std::pair{"beagle", "DeOtherDogs"},
                                    std::pair{"chicken", "DeChick"}, std::pair{"domesticpig", "Depig"},
                                    std::pair{"lion", "DeLioness"}, std::pair{"boxTurtle", "DeTurtle"},
                                    std::pair{"deer", "Dedeer"}, std::pair{"perch", "DeFish"},
                                    std::pair{"scorpion", "DeScorpion"}}) {
    SCOPED_TRACE(hide);
    call(first);
    recorder.clear();
    call(hide);
    // Without this, a hide handler that wrote nothing at all would pass the loop below.
    ASSERT_FALSE(recorder.writes.empty());
    for (const Write& w : recorder.writes) EXPECT_FALSE(w.changed) << w.object;
    const WriteList& shownFirst = handlerCase(first).writes;
    // The first member's model and card must still be on, and the rest of the group off, exactly
    // as its own handler left them.
    for (const auto& [name, on] : shownFirst) EXPECT_EQ(shown(name), on) << name;
  }
}

TEST_F(VariantSwitcher, PugThenTheDogsGroupHideLeavesNoDogShown) {
  const std::vector<std::string> dogs = groupSlots(handlerCase("pug").group);
  set(dogs, true);
  // pug switches Beagle off and Pug on, and the hide then switches Pug off. It does not bring
  // Beagle back, so the group ends up empty rather than at its first member.
  call("pug");
  call("DeOtherDogs");
  for (const auto& d : dogs) EXPECT_FALSE(shown(d)) << d;
}

TEST_F(VariantSwitcher, AnEmptySlotStopsTheHandlerThereAndTheEngineLogsIt) {
  // Cane is the third write of pug, after -Beagle and +Pug. The handler therefore ends after two
  // writes, and the cards, which come later in its list, are never reached.
  slot("Cane") = ObjectSlot();
  engine.log().clear();
  call("pug");
  EXPECT_EQ(recorder.list(), (WriteList{{"Beagle", false}, {"Pug", true}}));
  ASSERT_TRUE(failedOnceOn(kSwitcher, "pug", "Cane"));

  // The failure is confined to that one call: a handler that does not use the empty slot still
  // runs its full list on the same component.
  recorder.clear();
  call("DeFish");
  EXPECT_EQ(recorder.list(), handlerCase("DeFish").writes);
  EXPECT_TRUE(recorder.failures.empty());
}

// ---------------------------------------------------------------- in the book's scenes

class VariantScenes : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { openBundledScene(engine, GetParam()); }
  // The book's own board and the switcher are both looked up on the Switchboards object. A scene
  // without that object throws here, before anything is dereferenced.
  Component& component(std::string_view className) {
    SceneObject* holder = engine.find("Switchboards");
    if (!holder) throw std::invalid_argument("no Switchboards object");
    return componentOf(*holder, className);
  }
  platform::Engine engine;
};

// The first member of each group is its page's own animal; in group order.
struct FirstMember {
  const char* page;
  // The slot names on the two boards differ in places, such as PerchFish on the book's board and
  // Perch on the switcher, so both are listed. Adding "UI" to either gives its card.
  const char* bookModel;
  const char* slot;
};
// The array index is used as the group number, so the entries must keep the order of the
// paragraphs in kHandlerWrites.
constexpr FirstMember kFirstMembers[] = {
    {"africanelephant", "AfricanElephant", "AfricanElephan"}, {"beagle", "Beagle", "Beagle"},
    {"chicken", "Chicken", "Chicken"},     {"domesticPig", "DomesticPig", "Domesticpig"},
    {"lion", "Lion", "Lion"},               {"boxTurtle", "BoxTurtle", "BoxTurtle"},
    {"deer", "Deer", "Deer"},               {"perchFish", "PerchFish", "Perch"},
    {"scorpion", "Scorpion", "Scorpion"},
};

TEST_P(VariantScenes, ShareEachGroupsFirstMemberWithItsPageAndPutTheGroupOnThatPage) {
  Component& book = component("ActivationAge3to6");
  Component& switcher = component(kSwitcher);
  // In a real scene every slot has to be filled, because an empty one would cut a handler short.
  for (const platform::FieldInfo& f : switcher.classInfo().fields)
    EXPECT_NE(slotObject(switcher, f.name), nullptr) << f.name;

  for (std::size_t group = 0; group < std::size(kFirstMembers); ++group) {
    const FirstMember& m = kFirstMembers[group];
    SCOPED_TRACE(m.page);
    // The very same object is expected, not just an equal name, so that both boards switch one
    // flag.
    EXPECT_EQ(slotObject(switcher, m.slot), slotObject(book, m.bookModel));
    EXPECT_EQ(slotObject(switcher, std::string(m.slot) + "UI"), slotObject(book, std::string(m.bookModel) + "UI"));
    platform::PageAnchor* anchor = platform::findPageAnchor(engine, m.page);
    ASSERT_NE(anchor, nullptr);

    // Every member's model lies under this page, each member has a button
    // there that calls its handler, and losing the page runs the group hide.
    const std::vector<std::string> slots = groupSlots(group);
    // Guards the index pairing: if the two tables got out of step, the checks below would be made
    // against the wrong page.
    ASSERT_EQ(slots.front(), m.slot);
    // The first half of the list holds the models. For the dogs these are entries 0 to 4 of ten;
    // the cards are not expected to lie directly under the page.
    for (std::size_t j = 0; j < slots.size() / 2; ++j) {
      SceneObject* model = slotObject(switcher, slots[j]);
      ASSERT_NE(model, nullptr) << slots[j];
      EXPECT_EQ(model->parent(), &anchor->object()) << model->path();
    }
    for (const HandlerCase& c : handlerCases()) {
      if (c.group != group) continue;
      if (!c.memberHandler) {
        // After the page's own hide handler (and before the lost cue).
        ASSERT_GE(anchor->onLost.bindings().size(), 2u);
        EXPECT_EQ(anchor->onLost.bindings()[1].component, &switcher);
        EXPECT_EQ(anchor->onLost.bindings()[1].handler->name, c.handler);
        continue;
      }
      // A member's button is named after its handler, so seaTurtle is looked for at
      // Variants/seaTurtle under the boxTurtle page.
      SceneObject* button = engine.find(anchor->object().path() + "/Variants/" + c.handler);
      ASSERT_NE(button, nullptr) << c.handler;
      auto* b = button->getComponent<platform::Button>();
      ASSERT_NE(b, nullptr);
      // Exactly one binding, so a press runs the member's handler and nothing else.
      ASSERT_EQ(b->clicked.bindings().size(), 1u);
      EXPECT_EQ(b->clicked.bindings()[0].component, &switcher);
      EXPECT_EQ(b->clicked.bindings()[0].handler->name, c.handler);
    }
  }
}

// Both scenes go through the same checks and are reported as scene_Age3to6 and scene_3to6.
INSTANTIATE_TEST_SUITE_P(Catalogued, VariantScenes, ::testing::Values("Age3to6", "3to6"),
                         [](const auto& info) { return std::string("scene_") + info.param; });

}  // namespace
