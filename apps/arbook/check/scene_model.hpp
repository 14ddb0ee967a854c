#pragma once
// A scene file as data, for the checker: its objects, components and
// bindings, read from the document with the loader's naming rules. Parts
// the loader refuses are left out (the loader's own problems report them).
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/classdb.hpp"

namespace arbook::check {

using nlohmann::json;

struct ComponentNode {
  std::string object;  // path of its object
  const platform::ClassInfo* info;
  const json* fields;  // null when the component sets none
};

// A binding written in the scene data, and where it is written.
struct BindingUse {
  std::string object, component, field;  // the field holding it
  std::string target, cls, handler;
};

// The objects, components and bindings of a scene file, read from its
// document with the loader's naming rules; parts the loader refuses are
// left out (the loader's own problems report them).
struct SceneModel {
  struct Object {
    std::string path;
    bool active = true;
    std::vector<ComponentNode> components;
    std::vector<std::string> children;
  };
  std::map<std::string, Object, std::less<>> objects;
  std::vector<std::string> order;  // object paths in file order
  std::vector<BindingUse> bindings;

  explicit SceneModel(const json& doc) {
    if (doc.is_object() && doc.contains("objects") && doc["objects"].is_array())
      for (const json& node : doc["objects"]) add(node, "");
    for (const std::string& path : order)
      for (const ComponentNode& c : objects[path].components)
        if (c.fields)
          for (const auto& [name, value] : c.fields->items()) scan(c, name, value);
  }

  const ComponentNode* component(std::string_view path, std::string_view cls) const {
    auto it = objects.find(path);
    if (it == objects.end()) return nullptr;
    for (const ComponentNode& c : it->second.components)
      if (c.info->name == cls) return &c;
    return nullptr;
  }

 private:
  void add(const json& node, const std::string& parent) {
    if (!node.is_object() || !node.contains("name") || !node["name"].is_string()) return;
    const std::string name = node["name"].get<std::string>();
    if (name.empty() || name.find('/') != std::string::npos) return;
    const std::string path = parent.empty() ? name : parent + "/" + name;
    if (objects.contains(path)) return;
    Object& o = objects[path];
    o.path = path;
    order.push_back(path);
    if (!parent.empty()) objects[parent].children.push_back(path);
    if (auto a = node.find("active"); a != node.end() && a->is_boolean()) o.active = a->get<bool>();
    if (auto cs = node.find("components"); cs != node.end() && cs->is_array())
      for (const json& cn : *cs) {
        if (!cn.is_object() || !cn.contains("class") || !cn["class"].is_string()) continue;
        const platform::ClassInfo* info = platform::ClassDB::instance().find(cn["class"].get<std::string>());
        if (!info) continue;
        auto f = cn.find("fields");
        o.components.push_back({path, info, f != cn.end() && f->is_object() ? &*f : nullptr});
      }
    if (auto ch = node.find("children"); ch != node.end() && ch->is_array())
      for (const json& child : *ch) add(child, path);
  }

  // Bindings anywhere in a field's value (event lists, animation states' events).
  void scan(const ComponentNode& c, const std::string& field, const json& v) {
    if (v.is_object() && v.contains("object") && v.contains("class") && v.contains("handler") &&
        v["object"].is_string() && v["class"].is_string() && v["handler"].is_string()) {
      bindings.push_back({c.object, c.info->name, field, v["object"].get<std::string>(),
                          v["class"].get<std::string>(), v["handler"].get<std::string>()});
      return;
    }
    if (v.is_structured())
      for (const json& item : v) scan(c, field, item);
  }
};

// The value a component's field is given as text (an object path), or null
// when the field is left out or set to null: an empty slot.
const std::string* slotPath(const ComponentNode& c, std::string_view slot);
// The text a component's field is given, or `fallback`.
std::string textField(const ComponentNode& c, std::string_view name, std::string fallback);
// The steps `handler` of `info` makes, in order, when it is a switchboard's
// (it makes those and nothing else); null for other handlers.
const std::vector<platform::SlotWrite>* stepsOf(const platform::ClassInfo& info, const platform::HandlerInfo& handler);
// Whether components of `info` are page anchors (the class or one derived from it).
bool isPageAnchor(const platform::ClassInfo& info);

}  // namespace arbook::check
