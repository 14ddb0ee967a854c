#pragma once
// Event bindings: a list of (object, class, handler) targets filled in by the
// scene data and resolved when the scene loads, so firing one is a direct call.
#include <vector>

#include "platform/core/object.hpp"

namespace platform {

class Component;
struct HandlerInfo;

struct Binding {
  ObjectRef object;                      // the object carrying the component
  Component* component = nullptr;        // valid while `object` is alive
  const HandlerInfo* handler = nullptr;  // resolved handler of the component's class
};

class EventList {
 public:
  void add(Binding b) { bindings_.push_back(b); }
  const std::vector<Binding>& bindings() const { return bindings_; }
  bool empty() const { return bindings_.empty(); }

 private:
  std::vector<Binding> bindings_;
};

}  // namespace platform
