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

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Other;
  bool settable = true;  // public fields the scene data may fill; private state is not
  bool isStatic = false;
  std::function<void*(Component*)> address;
  std::function<void(Component&, const nlohmann::json&, FieldResolver&)> assign;
};

struct HandlerInfo {
  std::string name;
  std::function<void(Component&)> call;
  std::vector<std::string> opens;  // scenes the handler switches to or loads, by catalogue name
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
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<HandlerInfo> handlers;
  std::vector<RoutineInfo> routines;
  std::vector<ClassRequirement> required;
  std::vector<std::string> templates;  // names in the template store that the class's code places
  bool ticks = false;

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
void assignEvents(EventList& out, const nlohmann::json& v, FieldResolver& r);

template <>
struct FieldTraits<float> {
  static constexpr FieldKind kind = FieldKind::Number;
  static void assign(float& f, const nlohmann::json& v, FieldResolver&) { assignNumber(f, v); }
};
template <>
struct FieldTraits<bool> {
  static constexpr FieldKind kind = FieldKind::Flag;
  static void assign(bool& f, const nlohmann::json& v, FieldResolver&) { assignFlag(f, v); }
};
template <>
struct FieldTraits<int> {
  static constexpr FieldKind kind = FieldKind::Integer;
  static void assign(int& f, const nlohmann::json& v, FieldResolver&) { assignInteger(f, v); }
};
template <>
struct FieldTraits<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vector;
  static void assign(Vec3& f, const nlohmann::json& v, FieldResolver&) { assignVector(f, v); }
};
template <>
struct FieldTraits<std::string> {
  static constexpr FieldKind kind = FieldKind::Text;
  static void assign(std::string& f, const nlohmann::json& v, FieldResolver&) { assignText(f, v); }
};
template <>
struct FieldTraits<ObjectSlot> {
  static constexpr FieldKind kind = FieldKind::Object;
  static void assign(ObjectSlot& f, const nlohmann::json& v, FieldResolver& r) { assignObject(f, v, r); }
};
template <>
struct FieldTraits<EventList> {
  static constexpr FieldKind kind = FieldKind::Events;
  static void assign(EventList& f, const nlohmann::json& v, FieldResolver& r) { assignEvents(f, v, r); }
};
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
  ClassBuilder& handler(std::string name, void (T::*fn)()) {
    HandlerInfo h;
    h.name = std::move(name);
    h.call = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
    info_.handlers.push_back(std::move(h));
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
