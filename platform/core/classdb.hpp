#pragma once
// Registration of component classes by name: their fields (what the scene data
// may fill), their handlers (what events may call) and their named routines.
// Each class registers itself in one static `bind` function:
//
//   class Blinker : public platform::Component {
//     ARBOOK_CLASS(Blinker)
//    public:
//     platform::ObjectSlot Lamp;
//     float period = 1.0f;
//     void toggle();
//   };
//   void Blinker::bind(platform::ClassBuilder<Blinker>& b) {
//     b.field("Lamp", &Blinker::Lamp).field("period", &Blinker::period);
//     b.handler("toggle", &Blinker::toggle);
//   }
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.hpp"
#include "platform/core/events.hpp"
#include "platform/core/routine.hpp"

namespace platform {

// What is wrong with one value of the scene data; the loader adds file and place.
class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Looks up what a field value names while a scene is being built.
class FieldResolver {
 public:
  virtual ~FieldResolver() = default;
  // The object at `path` (from the scene root) of the scene being built.
  virtual SceneObject& object(const std::string& path) = 0;
  // A binding described as {"object": path, "class": name, "handler": name}.
  virtual Binding binding(const nlohmann::json& value) = 0;
  // The engine the scene is built for (field kinds that need its services,
  // such as audio clips), or null when there is none.
  virtual Engine* engine() { return nullptr; }
};

// Binds `handler` of the first component of class `info` on `target`.
// Throws DataError when the object carries no such component or the class
// has no such handler.
Binding bindHandler(SceneObject& target, const ClassInfo& info, std::string_view handler);

enum class FieldKind { Number, Flag, Integer, Vector, Text, Object, ComponentRef, Events, Other };

// The name `arbook classes` prints for a kind of field ("number", "flag", ...).
std::string_view fieldKindName(FieldKind kind);

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Other;
  // The value's type as the class reference names it: "float", "bool", "int",
  // "Vec3", "string", "ObjectSlot", "EventList", "ComponentSlot<Class>"; empty
  // for types the registry knows nothing about.
  std::string type;
  bool settable = true;  // public fields the scene data may fill; private state is not
  bool isStatic = false;
  std::function<void*(Component*)> address;
  std::function<void(Component&, const nlohmann::json&, FieldResolver&)> assign;
  // Writes the field's value on `c` as scene data would give it; null for
  // types that cannot be written out (and for class fields).
  std::function<void(const Component& c, nlohmann::json& out)> read;
};

// One step of a switchboard handler. Most steps set the active flag of the
// object in field `slot` to `value`; a step with a `call` calls that handler
// of the component in `slot` instead (and `value` means nothing). Either kind
// of step stops the handler with a null reference when the slot is empty.
struct SlotWrite {
  std::string slot;
  bool value = false;
  std::string call;

  bool operator==(const SlotWrite&) const = default;
};

struct HandlerInfo {
  std::string name;
  std::function<void(Component&)> call;
  std::vector<std::string> opens;  // scenes the handler switches to or loads, by catalogue name
  // A switchboard handler's steps, in the order it makes them; empty for
  // every other handler. The handler makes exactly these steps and nothing
  // else, so a step whose slot the scene data leaves empty is where a call
  // would stop.
  std::vector<SlotWrite> writes;
  // The event-list field this handler fires whenever it runs ("clicked" for
  // a button's click), or empty. The loader follows these to refuse bindings
  // that would call each other without end.
  std::string fires;
};

struct RoutineInfo {
  std::string name;
  std::function<Routine(Component&)> make;
};

struct ClassInfo;

// A component class that must sit on the same object; the engine adds one
// first when the object carries none (see ClassBuilder::requireComponent).
struct ClassRequirement {
  const ClassInfo* info = nullptr;
  bool (*present)(const SceneObject&) = nullptr;
};

struct ClassInfo {
  std::string name;
  std::string purpose;  // one line, what the class is for (`arbook classes`); may be empty
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<HandlerInfo> handlers;
  std::vector<RoutineInfo> routines;
  std::vector<ClassRequirement> required;
  std::vector<std::string> templates;  // names in the template store that the class's code places
  bool ticks = false;
  // A switchboard: every handler only makes the steps of its `writes`.
  bool switchboard = false;

  const FieldInfo* field(std::string_view n) const;
  const HandlerInfo* handler(std::string_view n) const;
  const RoutineInfo* routine(std::string_view n) const;
  // Name of the field of `c` (or static field) at `address`, or empty.
  std::string_view fieldAt(Component* c, const void* address) const;
};

// How one field type is read from the scene data.
template <class F, class = void>
struct FieldTraits;

void assignNumber(float& out, const nlohmann::json& v);
void assignFlag(bool& out, const nlohmann::json& v);
void assignInteger(int& out, const nlohmann::json& v);
void assignVector(Vec3& out, const nlohmann::json& v);
void assignText(std::string& out, const nlohmann::json& v);
void assignObject(ObjectSlot& out, const nlohmann::json& v, FieldResolver& r);
SceneObject* objectForComponent(const nlohmann::json& v, FieldResolver& r);
void readComponentSlot(const Component* c, nlohmann::json& out);
void assignEvents(EventList& out, const nlohmann::json& v, FieldResolver& r);

// The field types that come with the registry: each reads one JSON value with
// its assign function (given the resolver when it needs one) and writes its
// value back out for the class reference.
void readNumber(const float& f, nlohmann::json& out);
void readFlag(const bool& f, nlohmann::json& out);
void readInteger(const int& f, nlohmann::json& out);
void readVector(const Vec3& f, nlohmann::json& out);
void readText(const std::string& f, nlohmann::json& out);
void readObject(const ObjectSlot& f, nlohmann::json& out);
void readEvents(const EventList& f, nlohmann::json& out);

// The type name of each kind of field the registry comes with.
constexpr std::string_view builtinTypeName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Number: return "float";
    case FieldKind::Flag: return "bool";
    case FieldKind::Integer: return "int";
    case FieldKind::Vector: return "Vec3";
    case FieldKind::Text: return "string";
    case FieldKind::Object: return "ObjectSlot";
    case FieldKind::Events: return "EventList";
    default: return "";
  }
}

template <class F, FieldKind Kind, auto Assign, auto Read>
struct BuiltinFieldTraits {
  static constexpr FieldKind kind = Kind;
  static constexpr std::string_view typeName = builtinTypeName(Kind);
  static void assign(F& f, const nlohmann::json& v, FieldResolver& r) {
    if constexpr (std::is_invocable_v<decltype(Assign), F&, const nlohmann::json&, FieldResolver&>)
      Assign(f, v, r);
    else
      Assign(f, v);
  }
  static void read(const F& f, nlohmann::json& out) { Read(f, out); }
};

// clang-format off
template <> struct FieldTraits<float> : BuiltinFieldTraits<float, FieldKind::Number, &assignNumber, &readNumber> {};
template <> struct FieldTraits<bool> : BuiltinFieldTraits<bool, FieldKind::Flag, &assignFlag, &readFlag> {};
template <> struct FieldTraits<int> : BuiltinFieldTraits<int, FieldKind::Integer, &assignInteger, &readInteger> {};
template <> struct FieldTraits<Vec3> : BuiltinFieldTraits<Vec3, FieldKind::Vector, &assignVector, &readVector> {};
template <> struct FieldTraits<std::string>
    : BuiltinFieldTraits<std::string, FieldKind::Text, &assignText, &readText> {};
template <> struct FieldTraits<ObjectSlot>
    : BuiltinFieldTraits<ObjectSlot, FieldKind::Object, &assignObject, &readObject> {};
template <> struct FieldTraits<EventList>
    : BuiltinFieldTraits<EventList, FieldKind::Events, &assignEvents, &readEvents> {};
// clang-format on

template <class T>
struct FieldTraits<ComponentSlot<T>> {
  static constexpr FieldKind kind = FieldKind::ComponentRef;
  static void assign(ComponentSlot<T>& f, const nlohmann::json& v, FieldResolver& r) {
    SceneObject* o = objectForComponent(v, r);
    if (!o) {
      f.set(nullptr);
      return;
    }
    T* c = o->getComponent<T>();
    if (!c) throw DataError("object '" + o->path() + "' carries no " + std::string(T::kClassName));
    f.set(c);
  }
  static void read(const ComponentSlot<T>& f, nlohmann::json& out) { readComponentSlot(f.get(), out); }
  static std::string type() { return "ComponentSlot<" + std::string(T::kClassName) + ">"; }
};

template <class T>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  // A public field the scene data may fill.
  template <class F>
  ClassBuilder& field(std::string name, F T::*member) {
    FieldInfo f = describe<F>(std::move(name), member);
    f.assign = [member](Component& c, const nlohmann::json& v, FieldResolver& r) {
      FieldTraits<F>::assign(static_cast<T&>(c).*member, v, r);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // Private state: named so failures can report it, never filled by scene data.
  template <class F>
  ClassBuilder& state(std::string name, F T::*member) {
    FieldInfo f = describe<F>(std::move(name), member);
    f.settable = false;
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // Members a class inherits from a base class register the same way.
  template <class F, class Base>
    requires(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>)
  ClassBuilder& field(std::string name, F Base::*member) {
    return field(std::move(name), static_cast<F T::*>(member));
  }
  template <class F, class Base>
    requires(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>)
  ClassBuilder& state(std::string name, F Base::*member) {
    return state(std::move(name), static_cast<F T::*>(member));
  }
  // A field shared by the whole class.
  template <class F>
  ClassBuilder& classField(std::string name, F* address) {
    FieldInfo f;
    f.name = std::move(name);
    f.settable = false;
    f.isStatic = true;
    f.address = [address](Component*) -> void* { return address; };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // A field shared by the whole class within one engine: `shared` finds it
  // from any component of the class.
  template <class F>
  ClassBuilder& sharedField(std::string name, F& (*shared)(Component&)) {
    FieldInfo f;
    f.name = std::move(name);
    f.settable = false;
    f.isStatic = true;
    f.address = [shared](Component* c) -> void* { return &shared(*c); };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  ClassBuilder& handler(std::string name, void (T::*fn)()) {
    HandlerInfo h;
    h.name = std::move(name);
    h.call = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
    info_.handlers.push_back(std::move(h));
    return *this;
  }
  // A switchboard handler, with the steps it makes in order; registering one
  // marks the class a switchboard. The switchboard kit
  // (platform/components/switchboard.hpp) registers its boards' handlers so.
  ClassBuilder& handler(std::string name, void (T::*fn)(), std::vector<SlotWrite> writes) {
    handler(std::move(name), fn);
    info_.handlers.back().writes = std::move(writes);
    info_.switchboard = true;
    return *this;
  }
  // The handler registered last switches to or loads the catalogued scene
  // `scene`; content checks follow it to tell which scenes can be reached.
  ClassBuilder& opens(std::string_view scene) {
    info_.handlers.back().opens.emplace_back(scene);
    return *this;
  }
  // The class's code places copies of the stored template `name`; content
  // checks make sure the store holds it.
  ClassBuilder& places(std::string_view name) {
    info_.templates.emplace_back(name);
    return *this;
  }
  // A handler that fires the event-list field `field` of its component.
  ClassBuilder& handlerFiring(std::string name, void (T::*fn)(), std::string field) {
    handler(std::move(name), fn);
    info_.handlers.back().fires = std::move(field);
    return *this;
  }
  ClassBuilder& routine(std::string name, Routine (T::*fn)()) {
    info_.routines.push_back({std::move(name), [fn](Component& c) { return (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  // Objects carrying T also need a component of class R: when T is added to
  // an object without one, the engine adds an R first.
  template <class R>
  ClassBuilder& requireComponent();

 private:
  template <class F>
  static FieldInfo describe(std::string name, F T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    if constexpr (requires { FieldTraits<F>::kind; }) f.kind = FieldTraits<F>::kind;
    if constexpr (requires { FieldTraits<F>::typeName; })
      f.type = std::string(FieldTraits<F>::typeName);
    else if constexpr (requires { FieldTraits<F>::type(); })
      f.type = FieldTraits<F>::type();
    if constexpr (requires(const F& v, nlohmann::json& out) { FieldTraits<F>::read(v, out); })
      f.read = [member](const Component& c, nlohmann::json& out) {
        FieldTraits<F>::read(static_cast<const T&>(c).*member, out);
      };
    f.address = [member](Component* c) -> void* { return &(static_cast<T*>(c)->*member); };
    return f;
  }
  ClassInfo& info_;
};

// Every registered class, by name.
class ClassDB {
 public:
  static ClassDB& instance();

  template <class T>
  const ClassInfo& add() {
    // Registration may nest (a class naming a companion registers it) and may
    // run while a background load looks classes up: one recursive lock.
    std::lock_guard lock(mutex_);
    if (const ClassInfo* existing = find(T::kClassName)) return *existing;
    auto info = std::make_unique<ClassInfo>();
    info->name = std::string(T::kClassName);
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    info->ticks = T::overridesTick();
    ClassBuilder<T> builder(*info);
    T::bind(builder);
    const ClassInfo& ref = *info;
    classes_.emplace(info->name, std::move(info));
    return ref;
  }
  const ClassInfo* find(std::string_view name) const;
  std::vector<std::string> names() const;
  // Sets the one-line purpose of a registered class; false when none is
  // registered under `name`.
  bool describe(std::string_view name, std::string purpose);

 private:
  std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
  mutable std::recursive_mutex mutex_;
};

template <class T>
template <class R>
ClassBuilder<T>& ClassBuilder<T>::requireComponent() {
  info_.required.push_back(
      {&ClassDB::instance().add<R>(), [](const SceneObject& o) { return o.getComponent<R>() != nullptr; }});
  return *this;
}

}  // namespace platform

// Declares a component class's registration hooks. Place at the top of the
// class body; leaves the access at private.
#define ARBOOK_CLASS(Name)                                                            \
 public:                                                                              \
  static constexpr std::string_view kClassName = #Name;                               \
  static void bind(::platform::ClassBuilder<Name>& b);                                \
  static constexpr bool overridesTick() {                                             \
    return !std::is_same_v<decltype(&Name::onTick), void (::platform::Component::*)()>; \
  }                                                                                   \
                                                                                      \
 private:
