// What the class registry says each switchboard handler does (its ordered
// steps, HandlerInfo::writes) against what the handler does when called:
// every board of every subsystem, every handler. The books' own tests pin
// the steps literally; this one pins that the registry tells the truth about
// them, which the class reference and the content checker rely on.
#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "interaction/transform_extend.hpp"
#include "platform/components/switchboard.hpp"
#include "platform/core/classdb.hpp"
#include "platform/runtime/engine.hpp"
#include "switchboard_fixture.hpp"

namespace {

using namespace arbook::boardtest;
using arbook::interaction::TransformExtend;
using TeSlot = platform::ComponentSlot<TransformExtend>;

std::vector<const platform::ClassInfo*> switchboards() {
  arbook::registerAllClasses();
  std::vector<const platform::ClassInfo*> out;
  for (const std::string& name : platform::ClassDB::instance().names())
    if (const platform::ClassInfo* info = platform::ClassDB::instance().find(name); info->switchboard)
      out.push_back(info);
  return out;
}

// The flag writes among `steps`, as (slot name, value).
std::vector<std::pair<std::string, bool>> flagWrites(const std::vector<platform::SlotWrite>& steps) {
  std::vector<std::pair<std::string, bool>> out;
  for (const platform::SlotWrite& s : steps)
    if (s.call.empty()) out.emplace_back(s.slot, s.value);
  return out;
}

class SwitchboardSteps : public SwitchboardTest {
 protected:
  // A board of class `info` with every object slot filled (Fill::Own) and
  // every component slot of the motion kind referring to a TransformExtend.
  Component& fullBoard(const platform::ClassInfo& info) {
    Component& c = addBoard(info.name, Fill::Own);
    for (const platform::FieldInfo& f : info.fields)
      if (f.kind == platform::FieldKind::ComponentRef && f.type == "ComponentSlot<TransformExtend>") {
        if (!motion_) motion_ = &engine.addComponent<TransformExtend>(engine.createObject("Motion"));
        *static_cast<TeSlot*>(f.address(&c)) = TeSlot(motion_);
      }
    return c;
  }
  // Empties slot `slotName` of `c`, or (`refill`) puts its object back.
  void setSlot(Component& c, const std::string& slotName, bool refill) {
    const platform::FieldInfo* f = c.classInfo().field(slotName);
    ASSERT_NE(f, nullptr) << slotName;
    if (f->kind == platform::FieldKind::Object)
      *static_cast<ObjectSlot*>(f->address(&c)) =
          refill ? ObjectSlot(&object(c.classInfo().name, slotName)) : ObjectSlot();
    else
      *static_cast<TeSlot*>(f->address(&c)) = refill ? TeSlot(motion_) : TeSlot();
  }

 private:
  TransformExtend* motion_ = nullptr;
};

TEST(SwitchboardRegistry, EveryBoardOfTheAppRegistersStepsForEveryHandler) {
  std::vector<std::string> names;
  for (const platform::ClassInfo* info : switchboards()) {
    names.push_back(info->name);
    for (const platform::HandlerInfo& h : info->handlers) {
      EXPECT_FALSE(h.writes.empty()) << info->name << "." << h.name;
      for (const platform::SlotWrite& s : h.writes)
        EXPECT_NE(info->field(s.slot), nullptr) << info->name << "." << h.name << " names no field " << s.slot;
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Activation", "ActivationAge3to6", "ActivationController",
                                             "AnimalsAudion", "Backtomenu", "BooksActivation", "ContactUs",
                                             "DeActivation", "DeActivationAge3to6", "ExtraAnimalActivation",
                                             "FruitsAD", "HideInstructions", "Joker", "UI", "VeggiesAD", "warning"}));
}

// Every handler of every board, called with every slot filled, makes exactly
// the flag writes its registered steps list, in order; with the slot of its
// last step emptied it stops there, after all the steps before it.
TEST_F(SwitchboardSteps, EveryHandlerDoesWhatTheRegistrySays) {
  std::vector<std::pair<const platform::ClassInfo*, Component*>> all;
  for (const platform::ClassInfo* info : switchboards()) all.emplace_back(info, &fullBoard(*info));
  watch();
  for (auto [info, board] : all)
    for (const platform::HandlerInfo& h : info->handlers) {
      SCOPED_TRACE(info->name + "." + h.name);
      recorder.clear();
      engine.log().clear();
      call(*board, h.name);
      EXPECT_TRUE(recorder.failures.empty());
      EXPECT_EQ(recorder.list(), flagWrites(h.writes));

      const std::string last = h.writes.back().slot;
      setSlot(*board, last, false);
      recorder.clear();
      engine.log().clear();
      call(*board, h.name);
      EXPECT_TRUE(failedOnceOn(info->name, h.name, last));
      EXPECT_EQ(recorder.list(), flagWrites({h.writes.begin(), h.writes.end() - 1}));
      setSlot(*board, last, true);
    }
}

// A slip in a board's step line fails when the class registers, never by
// skipping a step at the first page event.
struct Lamps : platform::Component {
  ObjectSlot Lamp, Door;
};
void noop(const Lamps&) {}

TEST(SwitchboardKit, StepLinesNameOnlyTheBoardsSlotsAndCalls) {
  using Table = platform::SlotTable<Lamps>;
  const Table table({{"Lamp", &Lamps::Lamp}, {"Door", &Lamps::Door}}, {{"Door", "Open", &noop}});
  EXPECT_EQ(table.steps("+Lamp  -Door Door.Open").described(),
            (std::vector<platform::SlotWrite>{{"Lamp", true, ""}, {"Door", false, ""}, {"Door", false, "Open"}}));
  for (const char* line : {"+Lamb", "Lamp", "+", "Door.Close", "Door.Ope", "*Door"})
    EXPECT_THROW(table.steps(line), std::logic_error) << line;
  EXPECT_THROW(Table({{"Lamp", &Lamps::Lamp}, {"Lamp", &Lamps::Door}}), std::logic_error);
}

}  // namespace
