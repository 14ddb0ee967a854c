#pragma once
// Shared by the tests of the books' and menus' switchboards: reading the
// written-out tables of expected names and writes, checking what a class
// registers, an observer that keeps every active-flag write and failure, an
// engine with boards whose slots are filled with objects named like the
// slots, and the bundled content's scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook::boardtest {

using platform::Component;
using platform::ObjectSlot;
using platform::SceneObject;

// ---------------------------------------------------------------- written-out tables

// The words of `text`, split at white space.
inline std::vector<std::string> words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The words of every line of `table` that has any, line by line.
inline std::vector<std::vector<std::string>> rows(std::string_view table) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in{std::string(table)};
  for (std::string line; std::getline(in, line);)
    if (std::vector<std::string> r = words(line); !r.empty()) out.push_back(std::move(r));
  return out;
}

// One "label: rest" line of a table. `paragraph` counts the blank (or other
// colon-less) lines that came between labelled lines before this one.
struct LabelledLine {
  std::string label;
  std::string rest;
  std::size_t paragraph;
};

// The "label: rest" lines of `table`, in order.
inline std::vector<LabelledLine> labelledLines(std::string_view table) {
  std::vector<LabelledLine> out;
  std::istringstream in{std::string(table)};
  std::size_t paragraph = 0;
  bool inParagraph = false;
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      if (inParagraph) ++paragraph;
      inParagraph = false;
      continue;
    }
    inParagraph = true;
    out.push_back({line.substr(0, colon), line.substr(colon + 1), paragraph});
  }
  return out;
}

// Each write of a written-out list such as "+Lamp -Door": the object's name
// and the value written ('+' on, anything else off).
inline std::vector<std::pair<std::string, bool>> signedWrites(std::string_view text) {
  std::vector<std::pair<std::string, bool>> out;
  for (const std::string& w : words(text)) out.emplace_back(w.substr(1), w[0] == '+');
  return out;
}

// ---------------------------------------------------------------- what a class registers

// The class registered under `name`, once `registerClasses` has run.
inline const platform::ClassInfo& registeredClass(std::string_view name,
                                                  void (*registerClasses)() = &arbook::registerAllClasses) {
  registerClasses();
  const platform::ClassInfo* info = platform::ClassDB::instance().find(name);
  if (!info) throw std::logic_error(std::string(name) + " is not registered");
  return *info;
}

// The names of `info`'s fields in registration order. On the way it checks
// that each is a field the scene data may fill, registered in the order the
// class lays its members out (that is, declared), and an object slot that a
// new instance leaves empty. The fields named in `componentSlots` must be
// component slots instead; whether they start empty is the caller's to check.
inline std::vector<std::string> registeredSlots(const platform::ClassInfo& info,
                                                std::initializer_list<std::string_view> componentSlots = {}) {
  std::unique_ptr<Component> fresh = info.create();
  std::vector<std::string> fields;
  std::uintptr_t previous = 0;
  for (const platform::FieldInfo& f : info.fields) {
    fields.push_back(f.name);
    EXPECT_TRUE(f.settable) << f.name;
    const void* at = f.address(fresh.get());
    EXPECT_LT(previous, reinterpret_cast<std::uintptr_t>(at)) << f.name << " is registered out of declaration order";
    previous = reinterpret_cast<std::uintptr_t>(at);
    if (std::find(componentSlots.begin(), componentSlots.end(), f.name) != componentSlots.end()) {
      EXPECT_EQ(f.kind, platform::FieldKind::ComponentRef) << f.name;
      continue;
    }
    EXPECT_EQ(f.kind, platform::FieldKind::Object) << f.name;
    // A new board holds nothing until the scene data fills it.
    EXPECT_TRUE(static_cast<const ObjectSlot*>(at)->empty()) << f.name;
  }
  return fields;
}

// The names of `info`'s handlers, in registration order.
inline std::vector<std::string> registeredHandlers(const platform::ClassInfo& info) {
  std::vector<std::string> out;
  for (const platform::HandlerInfo& h : info.handlers) out.push_back(h.name);
  return out;
}

// ---------------------------------------------------------------- recording

struct Write {
  std::string object;  // the object's name
  bool value;
  bool changed;
};

// Keeps every active-flag write and every failure the engine reports.
class Recorder : public platform::EngineObserver {
 public:
  void onActiveWrite(const SceneObject& object, bool value, bool changed) override {
    writes.push_back({object.name(), value, changed});
  }
  void onFailure(const platform::Failure& failure) override { failures.push_back(failure); }

  // The names of the objects written, in order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Write& w : writes) out.push_back(w.object);
    return out;
  }
  // Each write as the object's name and the value written.
  std::vector<std::pair<std::string, bool>> list() const {
    std::vector<std::pair<std::string, bool>> out;
    for (const Write& w : writes) out.emplace_back(w.object, w.value);
    return out;
  }
  // Each write as "+Name" (switched on) or "-Name" (switched off).
  std::vector<std::string> marked() const {
    std::vector<std::string> out;
    for (const Write& w : writes) out.push_back((w.value ? "+" : "-") + w.object);
    return out;
  }
  bool anyChanged() const {
    return std::any_of(writes.begin(), writes.end(), [](const Write& w) { return w.changed; });
  }
  // Each failure as "Class.operation slot".
  std::vector<std::string> failureLines() const {
    std::vector<std::string> out;
    for (const platform::Failure& f : failures) out.push_back(f.className + "." + f.operation + " " + f.slot);
    return out;
  }
  void clear() {
    writes.clear();
    failures.clear();
  }

  std::vector<Write> writes;
  std::vector<platform::Failure> failures;
};

// ---------------------------------------------------------------- boards in an engine

// An engine with a quiet console and boards on one holder object. Adding a
// board fills each of its object slots with a hidden object named like the
// slot; other fields are left to the test.
class SwitchboardTest : public ::testing::Test {
 protected:
  // Where a board's slot objects come from.
  enum class Fill {
    Shared,  // one object per slot name, kept under "Content" and shared by every board that has the name
    Own,     // objects of the board's own, kept under an object named after its class
  };

  explicit SwitchboardTest(void (*registerClasses)() = &arbook::registerAllClasses,
                           const char* holderName = "Switchboards")
      : registerClasses_(registerClasses) {
    registerClasses_();
    engine.log().setConsole(false);
    holder = &engine.createObject(holderName);
  }
  ~SwitchboardTest() override { engine.removeObserver(&recorder); }

  Component& addBoard(std::string_view className, Fill fill = Fill::Shared) {
    const std::string name(className);
    Component& c = engine.addComponent(*holder, registeredClass(className, registerClasses_));
    SceneObject* group = fill == Fill::Shared ? &content() : &engine.createObject(name);
    for (const platform::FieldInfo& f : c.classInfo().fields) {
      if (f.kind != platform::FieldKind::Object) continue;
      SceneObject*& o = fill == Fill::Shared ? objects[f.name] : boardObjects[{name, f.name}];
      if (!o) {
        o = &engine.createObject(f.name, group);
        o->setActive(false);
      }
      boardObjects[{name, f.name}] = o;
      slot(c, f.name) = ObjectSlot(o);
    }
    boards[name] = &c;
    return c;
  }
  // Records from now on.
  void watch() { engine.addObserver(&recorder); }

  static ObjectSlot& slot(Component& c, std::string_view name) {
    const platform::FieldInfo* f = c.classInfo().field(name);
    if (!f || f->kind != platform::FieldKind::Object) throw std::invalid_argument("no slot " + std::string(name));
    return *static_cast<ObjectSlot*>(f->address(&c));
  }
  ObjectSlot& slot(std::string_view className, std::string_view name) { return slot(board(className), name); }
  Component& board(std::string_view className) const { return *boards.at(std::string(className)); }

  // Calls `handler` the way a page event or a button does: by name, through
  // the engine.
  void call(Component& c, std::string_view handler) {
    const platform::HandlerInfo* h = c.classInfo().handler(handler);
    ASSERT_NE(h, nullptr) << c.classInfo().name << " has no handler " << handler;
    engine.invoke(platform::Binding{platform::ObjectRef(holder), &c, h});
  }
  void call(std::string_view className, std::string_view handler) { call(board(className), handler); }

  // The object of a slot name (Fill::Shared), or of one board's slot.
  SceneObject& object(std::string_view slotName) const { return *objects.at(std::string(slotName)); }
  SceneObject& object(std::string_view className, std::string_view slotName) const {
    return *boardObjects.at({std::string(className), std::string(slotName)});
  }
  bool shown(std::string_view slotName) const { return object(slotName).activeSelf(); }
  bool shown(std::string_view className, std::string_view slotName) const {
    return object(className, slotName).activeSelf();
  }
  void expectShown(const std::vector<std::string>& slotNames, bool on) const {
    for (const auto& n : slotNames) EXPECT_EQ(shown(n), on) << n;
  }

  // Whether what ran since the recorder and the log were last cleared failed
  // exactly once, on the empty slot `slotName` in `className`.`handler`, and
  // the engine logged that as its one line, an error.
  ::testing::AssertionResult failedOnceOn(std::string_view className, std::string_view handler,
                                          std::string_view slotName) {
    if (recorder.failures.size() != 1)
      return ::testing::AssertionFailure() << recorder.failures.size() << " failures recorded, not 1";
    const platform::Failure& f = recorder.failures[0];
    if (f.className != className || f.operation != handler || f.slot != slotName)
      return ::testing::AssertionFailure() << "the failure is in " << f.className << "." << f.operation << " on '"
                                           << f.slot << "', not in " << className << "." << handler << " on '"
                                           << slotName << "'";
    const auto& entries = engine.log().entries();
    if (entries.size() != 1) return ::testing::AssertionFailure() << entries.size() << " log lines, not 1";
    if (entries[0].level != platform::LogLevel::Error)
      return ::testing::AssertionFailure() << "the log line is not an error: " << entries[0].message;
    return ::testing::AssertionSuccess();
  }

  platform::Engine engine;
  Recorder recorder;
  SceneObject* holder = nullptr;
  std::map<std::string, SceneObject*> objects;                                  // Fill::Shared, by slot name
  std::map<std::pair<std::string, std::string>, SceneObject*> boardObjects;  // by class and slot name
  std::map<std::string, Component*> boards;

 private:
  SceneObject& content() {
    if (!content_) content_ = &engine.createObject("Content");
    return *content_;
  }
  void (*registerClasses_)();
  SceneObject* content_ = nullptr;
};

// ---------------------------------------------------------------- the bundled scenes

inline std::filesystem::path contentDir() { return std::filesystem::path(ARBOOK_SOURCE_DIR) / "content"; }

// Opens scene `name` of the bundled content with every class registered (the
// scene files use classes of every subsystem) and the console quiet.
inline void openBundledScene(platform::Engine& engine, std::string_view name) {
  arbook::registerAllClasses();
  engine.log().setConsole(false);
  engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(contentDir())));
  engine.openScene(name);
}

// The component of class `className` on `o`.
inline Component& componentOf(const SceneObject& o, std::string_view className) {
  for (const auto& c : o.components())
    if (c->classInfo().name == className) return *c;
  throw std::invalid_argument(o.path() + " carries no " + std::string(className));
}

// The object in slot `name` of `c`, or null.
inline SceneObject* slotObject(Component& c, std::string_view name) {
  return static_cast<const ObjectSlot*>(c.classInfo().field(name)->address(&c))->get();
}

}  // namespace arbook::boardtest
