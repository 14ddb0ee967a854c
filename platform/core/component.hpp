#pragma once
// Components: the behaviour attached to scene objects, and the slots through
// which they refer to other objects and components.
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/core/component_memory.hpp"
#include "platform/core/object.hpp"
#include "platform/core/routine.hpp"

namespace platform {

struct ClassInfo;

// Raised when code reads an empty slot or a reference whose object is gone.
// The engine catches it at every entry point into app code and reports which
// class, which operation and which slot.
class NullReference : public std::exception {
 public:
  // `slot` is the address of the field that was read; the engine names it
  // from the class's registered fields.
  explicit NullReference(const void* slot) : slot_(slot) {}
  // For something that is not a field (a missing component on an object).
  explicit NullReference(std::string description) : description_(std::move(description)) {}
  const void* slot() const { return slot_; }
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return "null reference"; }

 private:
  const void* slot_ = nullptr;
  std::string description_;
};

// A field that refers to a scene object; filled by the scene data.
class ObjectSlot {
 public:
  ObjectSlot() = default;
  ObjectSlot(SceneObject* object) : ref_(object) {}  // NOLINT
  SceneObject* get() const { return ref_.get(); }
  bool empty() const { return get() == nullptr; }
  explicit operator bool() const { return !empty(); }
  // Reads the object; an empty or dead slot raises NullReference.
  SceneObject& operator*() const {
    if (SceneObject* o = ref_.get()) return *o;
    throw NullReference(this);
  }
  SceneObject* operator->() const { return &**this; }

 private:
  ObjectRef ref_;
};

// A field that refers to a component of kind T on some scene object.
template <class T>
class ComponentSlot {
 public:
  ComponentSlot() = default;
  ComponentSlot(T* component) { set(component); }  // NOLINT
  void set(T* component);
  T* get() const { return object_.get() ? component_ : nullptr; }
  bool empty() const { return get() == nullptr; }
  T& operator*() const {
    if (T* c = get()) return *c;
    throw NullReference(this);
  }
  T* operator->() const { return &**this; }

 private:
  ObjectRef object_;
  T* component_ = nullptr;
};

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Components are made and freed in bulk with their scenes: they take
  // their memory from per-size free lists (component_memory.hpp).
  static void* operator new(std::size_t size) { return component_memory::take(size); }
  static void operator delete(void* block, std::size_t size) noexcept { component_memory::give(block, size); }
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* block, std::size_t /*size*/, std::align_val_t align) noexcept {
    ::operator delete(block, align);
  }

  SceneObject& object() const { return *object_; }
  Engine& engine() const { return object_->engine(); }
  const ClassInfo& classInfo() const { return *info_; }
  bool started() const { return started_; }
  // The component has ended (its object was removed or its scene replaced);
  // it is about to be freed.
  bool ended() const { return removed_ || (object_ && object_->ending()); }

  // Timed routines belonging to this component. The first step runs inside
  // the call; the routine ends with the component.
  void startRoutine(Routine routine, std::string_view name = {});
  // Starts a routine registered under `name` for this class; false if none.
  bool startRoutine(std::string_view name);
  void stopAllRoutines();

 protected:
  Component() = default;
  // Steps the engine calls; app classes override those they need.
  virtual void onCreate() {}   // creation step, when the component is made
  virtual void onStart() {}    // scene-start step, once, before the first tick
  virtual void onTick() {}     // frame tick, once per frame while active
  virtual void onPress() {}    // the pointer went down on this object's collider
  virtual void onRelease() {}  // that pointer went up again

  // A component with nothing to do in its frame tick until something wakes
  // it (a drag controller between drags) may leave the ticks out: while
  // paused, the engine does not call onTick, nor look at the object's
  // active flags for it.
  void pauseTicks() { ticksPaused_ = true; }
  void resumeTicks() { ticksPaused_ = false; }

 private:
  friend class Engine;
  SceneObject* object_ = nullptr;
  const ClassInfo* info_ = nullptr;
  std::uint64_t startFrame_ = 0;  // the first frame whose start pass may start it
  bool started_ = false;
  bool removed_ = false;
  bool ticksPaused_ = false;
};

template <class T>
void ComponentSlot<T>::set(T* component) {
  component_ = component;
  object_ = component ? ObjectRef(&static_cast<Component*>(component)->object()) : ObjectRef();
}

}  // namespace platform
