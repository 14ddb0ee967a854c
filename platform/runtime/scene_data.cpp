#include "platform/runtime/scene_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>
#include <set>

#include "platform/core/component.hpp"

namespace platform {

namespace {

const std::set<std::string, std::less<>>& objectKeys() {
  static const std::set<std::string, std::less<>> keys{"name", "active", "tag", "position", "rotation",
                                                       "scale", "components", "children"};
  return keys;
}

bool validName(const std::string& n) { return !n.empty() && n.find('/') == std::string::npos; }

std::string objectPlace(const std::string& path) { return fmt::format("object '{}'", path); }

std::string fieldPlace(const Component& c, const FieldInfo& f) {
  return fmt::format("{}, component {}, field '{}'", objectPlace(c.object().path()), c.classInfo().name, f.name);
}

// The member `key` of a JSON object, or null.
const nlohmann::json* member(const nlohmann::json& node, const char* key) {
  const auto it = node.find(key);
  return it == node.end() ? nullptr : &*it;
}

}  // namespace

class SceneBuilder::Resolver : public FieldResolver {
 public:
  explicit Resolver(const SceneBuilder& b) : b_(b) {}
  SceneObject& object(const std::string& path) override {
    SceneObject* const* o = b_.byPath_.find(std::string_view(path));
    if (!o) throw DataError(fmt::format("no object '{}' in this scene", path));
    return **o;
  }
  Binding binding(const nlohmann::json& v) override {
    if (!v.is_object() || !v.contains("object") || !v.contains("class") || !v.contains("handler") ||
        !v["object"].is_string() || !v["class"].is_string() || !v["handler"].is_string())
      throw DataError("a binding needs text fields 'object', 'class' and 'handler', found " + jsonExcerpt(v));
    SceneObject& target = object(v["object"].get<std::string>());
    const std::string cls = v["class"].get<std::string>();
    const std::string handler = v["handler"].get<std::string>();
    const ClassInfo* info = ClassDB::instance().find(cls);
    if (!info) throw DataError(fmt::format("unknown class '{}' in binding", cls));
    return bindHandler(target, *info, handler);
  }
  Engine* engine() override { return b_.staging_.stagingEngine(); }

 private:
  const SceneBuilder& b_;
};

SceneBuilder::SceneBuilder(SceneStaging& staging, const Content& content, int sceneId)
    : staging_(staging), content_(content), sceneId_(sceneId) {}

namespace {

// A LoadError that keeps its place and problem apart, for checking.
class PlacedError : public LoadError {
 public:
  PlacedError(const std::string& file, LoadProblem problem)
      : LoadError(problemLine(file, problem)), problem_(std::move(problem)) {}
  const LoadProblem& problem() const { return problem_; }

 private:
  LoadProblem problem_;
};

}  // namespace

void SceneBuilder::fail(const std::string& place, const std::string& what) const {
  throw PlacedError(fileName_, {place, what});
}

template <class Step>
void SceneBuilder::attempt(Step&& step) {
  if (!problems_) {
    step();
    return;
  }
  try {
    step();
  } catch (const PlacedError& e) {
    problems_->push_back(e.problem());
  }
}

std::vector<SceneObject*> SceneBuilder::build(const std::string& name) {
  if (!content_.hasScene(name))
    throw LoadError(fmt::format("scene '{}' is not in the catalogue", textExcerpt(name)));
  const std::filesystem::path file = content_.sceneFile(name);
  // Checked again here: a link may have changed since the catalogue was read.
  if (!content_.contentFile(content_.scenes().find(name)->second))
    throw LoadError(fmt::format("{}: the file leads out of the content folder through a link", file.string()));
  return buildFile(file);
}

std::vector<SceneObject*> SceneBuilder::buildFile(const std::filesystem::path& file) {
  return buildDocument(readJsonFile(file), file.string());
}

std::vector<SceneObject*> SceneBuilder::buildDocument(const nlohmann::json& doc, const std::string& fileName) {
  fileName_ = fileName;
  byPath_.clear();
  staged_.clear();
  pending_.clear();
  std::vector<SceneObject*> roots;
  try {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
      fail("", "expected an object with a list 'objects'");
    const nlohmann::json& objects = doc["objects"];
    // A scene's objects are about as many as the descriptions at its top.
    byPath_.reserve(objects.size());
    staged_.reserve(objects.size());
    for (const auto& node : objects) attempt([&] { buildObject(node, nullptr, roots); });
    Resolver resolver(*this);
    for (const PendingField& p : pending_) {
      attempt([&] {
        try {
          p.field->assign(*p.component, *p.value, resolver);
        } catch (const DataError& e) {
          fail(fieldPlace(*p.component, *p.field), e.what());
        } catch (const LoadError&) {
          throw;
        } catch (const std::bad_alloc&) {
          throw;
        } catch (const std::exception& e) {
          fail(fieldPlace(*p.component, *p.field), textExcerpt(e.what()));
        }
      });
    }
    refuseCycles();
  } catch (const LoadError&) {
    staging_.discardStaged(roots);
    pending_.clear();
    throw;
  } catch (const std::bad_alloc&) {
    staging_.discardStaged(roots);
    pending_.clear();
    throw LoadError(fmt::format("{}: not enough memory to build the scene", fileName_));
  } catch (const std::exception& e) {
    // Whatever a library or a field's reader throws is bad content too.
    staging_.discardStaged(roots);
    pending_.clear();
    throw LoadError(fmt::format("{}: {}", fileName_, textExcerpt(e.what())));
  } catch (...) {
    staging_.discardStaged(roots);
    pending_.clear();
    throw;
  }
  pending_.clear();
  return roots;
}

std::vector<LoadProblem> SceneBuilder::checkDocument(const nlohmann::json& doc, const std::string& fileName) {
  std::vector<LoadProblem> problems;
  problems_ = &problems;
  try {
    staging_.discardStaged(buildDocument(doc, fileName));
  } catch (const PlacedError& e) {  // the document as a whole is not a scene
    problems.push_back(e.problem());
  } catch (const LoadError& e) {  // nothing more of it can be built
    std::string what = e.what();
    if (what.starts_with(fileName + ": ")) what.erase(0, fileName.size() + 2);
    problems.push_back({"", std::move(what)});
  } catch (...) {
    problems_ = nullptr;
    throw;
  }
  problems_ = nullptr;
  return problems;
}

// Handlers that fire an event list each time they run (a button's click)
// call whatever that list binds; a chain of them that comes back to where it
// started would never end, so such bindings are refused here.
void SceneBuilder::refuseCycles() const {
  using Node = std::pair<Component*, const HandlerInfo*>;
  auto targets = [](const Node& n) -> const std::vector<Binding>* {
    const FieldInfo* f = n.first->classInfo().field(n.second->fires);
    if (!f || f->kind != FieldKind::Events || !f->address) return nullptr;
    return &static_cast<const EventList*>(f->address(n.first))->bindings();
  };
  std::map<Node, int> state;  // 1 on the current path, 2 done
  struct Frame {
    Node node;
    std::size_t next = 0;
  };
  // Objects whose handlers fire bindings, in the order of their paths.
  std::vector<SceneObject*> firing;
  for (SceneObject* object : staged_)
    for (const auto& component : object->components())
      if (std::any_of(component->classInfo().handlers.begin(), component->classInfo().handlers.end(),
                      [](const HandlerInfo& h) { return !h.fires.empty(); })) {
        firing.push_back(object);
        break;
      }
  std::sort(firing.begin(), firing.end(), [](const SceneObject* a, const SceneObject* b) { return a->path() < b->path(); });
  for (SceneObject* object : firing) {
    for (const auto& component : object->components()) {
      for (const HandlerInfo& h : component->classInfo().handlers) {
        if (h.fires.empty() || state[{component.get(), &h}] != 0) continue;
        std::vector<Frame> stack{{{component.get(), &h}}};
        state[stack.back().node] = 1;
        while (!stack.empty()) {
          Frame& top = stack.back();
          const std::vector<Binding>* out = targets(top.node);
          if (!out || top.next >= out->size()) {
            state[top.node] = 2;
            stack.pop_back();
            continue;
          }
          const Binding& b = (*out)[top.next++];
          if (!b.component || !b.handler || b.handler->fires.empty()) continue;
          const Node next{b.component, b.handler};
          int& seen = state[next];
          if (seen == 2) continue;
          if (seen == 1) {
            std::string chain;
            bool on = false;
            for (const Frame& f : stack) {
              on = on || f.node == next;
              if (on) chain += fmt::format("'{}' {}.{} -> ", f.node.first->object().path(),
                                           f.node.first->classInfo().name, f.node.second->name);
            }
            chain += fmt::format("'{}'", next.first->object().path());
            fail(fmt::format("object '{}', component {}, field '{}'", top.node.first->object().path(),
                             top.node.first->classInfo().name, top.node.second->fires),
                 "the bindings call each other in a cycle: " + textExcerpt(chain));
          }
          seen = 1;
          stack.push_back({next});
        }
      }
    }
  }
}

void SceneBuilder::buildObject(const nlohmann::json& node, SceneObject* parent, std::vector<SceneObject*>& roots) {
  if (!node.is_object())
    fail(parent ? objectPlace(parent->path()) : std::string("objects"),
         "expected an object description, found " + jsonExcerpt(node));
  const nlohmann::json* nameValue = member(node, "name");
  if (!nameValue || !nameValue->is_string() || !validName(nameValue->get_ref<const std::string&>()))
    fail(parent ? objectPlace(parent->path()) : std::string("objects"), "every object needs a 'name' without '/'");
  const std::string& name = nameValue->get_ref<const std::string&>();
  const std::string path = parent ? parent->path() + "/" + name : name;
  // Named only when something is wrong: most objects never need it.
  const auto place = [&] { return objectPlace(path); };
  for (const auto& item : node.items())
    if (!objectKeys().contains(item.key()))
      attempt([&] { fail(place(), fmt::format("unknown key '{}'", item.key())); });
  if (byPath_.contains(std::string_view(path))) fail(place(), "two objects with this path; sibling names must differ");

  SceneObject& o = staging_.stageObject(name, parent, sceneId_);
  if (!parent) roots.push_back(&o);
  byPath_.tryEmplace(std::string_view(o.path()), &o);
  staged_.push_back(&o);
  // Each property on its own, so that checking reports every bad one.
  const auto property = [&](const char* key, const auto& set) {
    const nlohmann::json* value = member(node, key);
    if (!value) return;
    attempt([&] {
      try {
        set(*value);
      } catch (const DataError& e) {
        fail(place(), e.what());
      }
    });
  };
  property("active", [&](const nlohmann::json& j) {
    bool a = true;
    assignFlag(a, j);
    o.active_ = a;
  });
  property("tag", [&](const nlohmann::json& j) {
    std::string t;
    assignText(t, j);
    o.setTag(std::move(t));
  });
  Vec3 v;
  property("position", [&](const nlohmann::json& j) {
    assignVector(v, j);
    o.setLocalPosition(v);
  });
  property("rotation", [&](const nlohmann::json& j) {
    assignVector(v, j);
    o.setLocalRotation(quatFromEuler(v));
  });
  property("scale", [&](const nlohmann::json& j) {
    assignVector(v, j);
    o.setLocalScale(v);
  });

  if (const nlohmann::json* components = member(node, "components")) {
    attempt([&] {
      if (!components->is_array()) fail(place(), "'components' must be a list");
      for (const auto& cn : *components) attempt([&] {
          const nlohmann::json* classValue = cn.is_object() ? member(cn, "class") : nullptr;
          if (!classValue || !classValue->is_string()) fail(place(), "every component needs a 'class'");
          const std::string& cls = classValue->get_ref<const std::string&>();
          const ClassInfo* info = ClassDB::instance().find(cls);
          if (!info) fail(place(), fmt::format("unknown class '{}'", cls));
          for (const auto& item : cn.items())
            if (item.key() != "class" && item.key() != "fields")
              attempt([&] { fail(place(), fmt::format("component {}: unknown key '{}'", cls, item.key())); });
          // Required companions are added once all listed components are on,
          // so a companion the scene data lists itself is not added twice.
          Component& c = staging_.stageComponent(o, *info);
          const nlohmann::json* fields = member(cn, "fields");
          if (!fields) return;
          if (!fields->is_object()) fail(place(), fmt::format("component {}: 'fields' must be an object", cls));
          for (const auto& item : fields->items()) attempt([&] {
              // Named copies: clang 14 cannot capture structured bindings.
              const std::string& fname = item.key();
              const nlohmann::json& fvalue = item.value();
              const FieldInfo* f = info->field(fname);
              const auto fplace = [&] { return fmt::format("{}, component {}, field '{}'", place(), cls, fname); };
              if (!f) fail(fplace(), fmt::format("class {} has no such field", cls));
              if (!f->settable || !f->assign) fail(fplace(), "this field is private state and cannot be set");
              pending_.push_back({&c, f, &fvalue});
            });
        });
    });
    staging_.stageRequired(o);
  }
  if (const nlohmann::json* children = member(node, "children")) {
    if (!children->is_array()) fail(place(), "'children' must be a list");
    for (const auto& child : *children) attempt([&] { buildObject(child, &o, roots); });
  }
}

}  // namespace platform
