#include "apps/arbook/check/scene_model.hpp"

#include "platform/runtime/tracker.hpp"

namespace arbook::check {

// The value a component's field is given as text (an object path), or null
// when the field is left out or set to null: an empty slot.
const std::string* slotPath(const ComponentNode& c, std::string_view slot) {
  if (!c.fields) return nullptr;
  auto it = c.fields->find(slot);
  if (it == c.fields->end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

std::string textField(const ComponentNode& c, std::string_view name, std::string fallback) {
  if (const std::string* v = slotPath(c, name)) return *v;
  return fallback;
}

// The steps `handler` of `info` makes, in order, when it is a switchboard's
// (it makes those and nothing else); null for other handlers.
const std::vector<platform::SlotWrite>* stepsOf(const platform::ClassInfo& info, const platform::HandlerInfo& handler) {
  return info.switchboard ? &handler.writes : nullptr;
}

// Whether components of `info` are page anchors (the class or one derived from it).
bool isPageAnchor(const platform::ClassInfo& info) {
  static std::map<const platform::ClassInfo*, bool> known;
  auto it = known.find(&info);
  if (it == known.end())
    it = known.emplace(&info, dynamic_cast<platform::PageAnchor*>(info.create().get()) != nullptr).first;
  return it->second;
}

}  // namespace arbook::check
