#include "platform/runtime/scene_data.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <span>
#include <variant>

#include "platform/core/component.hpp"

namespace platform {

namespace {

// The keys an object description may have. The builder sorts an object's
// members into a slot per key in one pass, instead of searching the object
// for each key in turn (a fifth of a load's time went to those searches).
enum ObjectKey : std::uint8_t { kName, kActive, kTag, kPosition, kRotation, kScale, kComponents, kChildren, kObjectKeys };

// Which of the keys above `key` is, or kObjectKeys for none.
ObjectKey objectKey(std::string_view key) {
  static constexpr std::array<std::string_view, kObjectKeys> names{"name",     "active", "tag",        "position",
                                                                   "rotation", "scale",  "components", "children"};
  for (std::uint8_t k = 0; k < kObjectKeys; ++k)
    if (names[k] == key) return static_cast<ObjectKey>(k);
  return kObjectKeys;
}

bool validName(std::string_view n) { return !n.empty() && n.find('/') == std::string_view::npos; }

std::string objectPlace(const std::string& path) { return fmt::format("object '{}'", path); }

std::string fieldPlace(const Component& c, const FieldInfo& f) {
  return fmt::format("{}, component {}, field '{}'", objectPlace(c.object().path()), c.classInfo().name, f.name);
}

// A scene document already held as nlohmann::json (a template, a
// background load), seen the way the builder sees a FlatJson::Value.
class JsonView {
 public:
  explicit JsonView(const nlohmann::json& j) : j_(&j) {}
  bool isObject() const { return j_->is_object(); }
  bool isArray() const { return j_->is_array(); }
  bool isString() const { return j_->is_string(); }
  std::string_view text() const { return j_->get_ref<const std::string&>(); }
  std::size_t size() const { return j_->size(); }
  JsonView front() const { return JsonView(j_->front()); }
  JsonView member(std::string_view key, bool& found) const {
    const auto it = j_->find(key);
    found = it != j_->end();
    return found ? JsonView(*it) : *this;
  }
  template <class F>
  void forEachMember(F&& f) const {
    for (const auto& item : j_->items()) f(std::string_view(item.key()), JsonView(item.value()));
  }
  template <class F>
  void forEachElement(F&& f) const {
    for (const auto& e : *j_) f(JsonView(e));
  }
  const nlohmann::json& json() const { return *j_; }

 private:
  const nlohmann::json* j_;
};

// Calls f with the value as nlohmann::json: the value itself, or a copy
// made for the call.
template <class F>
void withJson(const JsonView& v, F&& f) {
  f(v.json());
}
template <class F>
void withJson(const FlatJson::Value& v, F&& f) {
  const nlohmann::json copy = v.toJson();
  f(copy);
}

// Calls f(element, next) for each element of an array, `next` being the
// element after it or null.
template <class View, class F>
void forEachWithNext(const View& array, F&& f) {
  std::optional<View> held;
  array.forEachElement([&](const View& e) {
    if (held) f(*held, &e);
    held = e;
  });
  if (held) f(*held, nullptr);
}

// The member `key` of an object node, if it has one.
template <class View>
std::optional<View> member(const View& node, std::string_view key) {
  bool found = false;
  View m = node.member(key, found);
  return found ? std::optional<View>(m) : std::nullopt;
}

// Three numbers within the range of a float, read without a detour
// through nlohmann::json; false for anything else, which then takes the
// full path (assignVector) and its messages.
bool quickVector(const JsonView&, Vec3&) { return false; }
bool quickVector(const FlatJson::Value& v, Vec3& out) {
  if (!v.isArray() || v.size() != 3) return false;
  Vec3 r;
  int i = 0;
  bool ok = true;
  v.forEachElement([&](const FlatJson::Value& e) {
    double d = 0.0;
    ok = ok && e.number(d) && std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max());
    if (ok) r[i++] = static_cast<float>(d);
  });
  if (ok) out = r;
  return ok;
}

template <class View>
std::string excerpt(const View& v) {
  std::string out;
  withJson(v, [&](const nlohmann::json& j) { out = jsonExcerpt(j); });
  return out;
}

}  // namespace

class SceneBuilder::Resolver : public FieldResolver {
 public:
  explicit Resolver(const SceneBuilder& b) : b_(b) {}
  SceneObject& object(const std::string& path) override {
    SceneObject* o = b_.staged(path);
    if (!o) throw DataError(fmt::format("no object '{}' in this scene", path));
    return *o;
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

SceneObject* SceneBuilder::stagedChild(const SceneObject* parent, std::string_view name) const {
  const std::uint32_t i = byParent_.find(hashOfNamed(parent, name), [&](std::uint32_t place) {
    return staged_[place]->parent() == parent && staged_[place]->name() == name;
  });
  return i == HashSlots::kNone ? nullptr : staged_[i];
}

SceneObject* SceneBuilder::staged(std::string_view path) const {
  SceneObject* o = nullptr;
  while (true) {
    const std::size_t slash = path.find('/');
    o = stagedChild(o, path.substr(0, slash));
    if (!o || slash == std::string_view::npos) return o;
    path.remove_prefix(slash + 1);
  }
}

template <class View>
void SceneBuilder::prefetchChild(const SceneObject* parent, const View* node) const {
  if (!node || !node->isObject()) return;
  if (const std::optional<View> name = member(*node, "name"); name && name->isString())
    byParent_.prefetch(hashOfNamed(parent, name->text()));
}

void SceneBuilder::begin(const std::string& fileName) {
  fileName_ = fileName;
  byParent_.clear();
  staged_.clear();
  firing_.clear();
  pending_.clear();
  kept_.clear();
}

template <class Body>
std::vector<SceneObject*> SceneBuilder::guarded(std::vector<SceneObject*>& roots, Body&& body) {
  try {
    body();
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
  kept_.clear();
  return std::move(roots);
}

template <class View>
void SceneBuilder::buildTops(std::span<const View> tops, std::vector<SceneObject*>& roots) {
  // Each object's slot in the sibling table is asked for while the one
  // before it is built: in a big scene the table is out of the caches.
  for (std::size_t i = 0; i < tops.size(); ++i) {
    prefetchChild(nullptr, i + 1 < tops.size() ? &tops[i + 1] : nullptr);
    attempt([&] { buildObject(tops[i], nullptr, roots); });
  }
}

void SceneBuilder::finish() {
  Resolver resolver(*this);
  for (const PendingField& p : pending_) {
    attempt([&] {
      try {
        if (const auto* json = std::get_if<const nlohmann::json*>(&p.value)) {
          p.field->assign(*p.component, **json, resolver);
        } else {
          // Made for the call and dropped after it, so that the values
          // never pile up as small blocks of the general allocator.
          const nlohmann::json value = std::get<FlatJson::Value>(p.value).toJson();
          p.field->assign(*p.component, value, resolver);
        }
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
}

template <class View>
bool SceneBuilder::hasObjectList(const View& doc) {
  const std::optional<View> objects = doc.isObject() ? member(doc, "objects") : std::nullopt;
  return objects && objects->isArray();
}

std::vector<SceneObject*> SceneBuilder::buildDocument(const nlohmann::json& doc, const std::string& fileName) {
  begin(fileName);
  std::vector<SceneObject*> roots;
  return guarded(roots, [&] {
    const JsonView root(doc);
    if (!hasObjectList(root)) fail("", "expected an object with a list 'objects'");
    const nlohmann::json& objects = doc["objects"];
    // A scene's objects are about as many as the descriptions at its top.
    byParent_.reserve(objects.size());
    staged_.reserve(objects.size());
    roots.reserve(objects.size());
    std::vector<JsonView> tops;
    tops.reserve(objects.size());
    for (const nlohmann::json& o : objects) tops.emplace_back(o);
    buildTops(std::span<const JsonView>(tops), roots);
    finish();
  });
}

std::vector<SceneObject*> SceneBuilder::buildFile(const std::filesystem::path& file) {
  begin(file.string());
  std::vector<SceneObject*> roots;
  // The top-level objects are built while the file is read, a few at a
  // time. The first problem found stops the building, but the rest of the
  // file is still read: a syntax error anywhere is the one reported.
  std::exception_ptr failed;
  const FlatJson::Stream stream{"objects", [&](std::span<const FlatJson::Value> tops) {
                                  if (failed) return;
                                  try {
                                    buildTops(tops, roots);
                                  } catch (...) {
                                    failed = std::current_exception();
                                  }
                                }};
  return guarded(roots, [&] {
    const FlatJson doc = readFlatJsonFile(file, &stream);
    if (failed) std::rethrow_exception(failed);
    if (!hasObjectList(doc.root())) fail("", "expected an object with a list 'objects'");
    finish();
  });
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
  std::vector<SceneObject*> firing = firing_;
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

template <class View>
SceneBuilder::KeptValue SceneBuilder::keep(const View& value) {
  if constexpr (std::is_same_v<View, FlatJson::Value>)
    return kept_.copy(value);
  else
    return &value.json();
}

template <class View>
void SceneBuilder::buildObject(const View& node, SceneObject* parent, std::vector<SceneObject*>& roots) {
  if (!node.isObject())
    fail(parent ? objectPlace(parent->path()) : std::string("objects"),
         "expected an object description, found " + excerpt(node));
  // One pass over the members puts each known one in its slot; the unknown
  // ones are reported, in the order of their keys, once the name is known.
  std::array<std::optional<View>, kObjectKeys> slot;
  bool unknown = false;
  node.forEachMember([&](std::string_view key, const View& value) {
    const ObjectKey k = objectKey(key);
    if (k == kObjectKeys)
      unknown = true;
    else
      slot[k] = value;
  });
  const std::optional<View>& nameValue = slot[kName];
  if (!nameValue || !nameValue->isString() || !validName(nameValue->text()))
    fail(parent ? objectPlace(parent->path()) : std::string("objects"), "every object needs a 'name' without '/'");
  const std::string_view name = nameValue->text();
  const std::string path = parent ? fmt::format("{}/{}", parent->path(), name) : std::string(name);
  // Named only when something is wrong: most objects never need it.
  const auto place = [&] { return objectPlace(path); };
  if (unknown)
    node.forEachMember([&](std::string_view key, const View&) {
      if (objectKey(key) == kObjectKeys) attempt([&] { fail(place(), fmt::format("unknown key '{}'", key)); });
    });
  if (stagedChild(parent, name)) fail(place(), "two objects with this path; sibling names must differ");

  SceneObject& o = staging_.stageObject(std::string(name), parent, sceneId_);
  if (!parent) roots.push_back(&o);
  byParent_.insert(hashOfNamed(parent, name), static_cast<std::uint32_t>(staged_.size()));
  staged_.push_back(&o);
  // The first child's slot is asked for now, while the properties and the
  // components are read (an only child has no sibling before it to do so).
  const std::optional<View>& children = slot[kChildren];
  if (children && children->isArray() && children->size() > 0) {
    const View first = children->front();
    prefetchChild(&o, &first);
  }
  // Each property on its own, so that checking reports every bad one.
  const auto property = [&](ObjectKey key, const auto& set) {
    const std::optional<View>& value = slot[key];
    if (!value) return;
    attempt([&] {
      try {
        withJson(*value, set);
      } catch (const DataError& e) {
        fail(place(), e.what());
      }
    });
  };
  property(kActive, [&](const nlohmann::json& j) {
    bool a = true;
    assignFlag(a, j);
    o.active_ = a;
  });
  property(kTag, [&](const nlohmann::json& j) {
    std::string t;
    assignText(t, j);
    o.setTag(std::move(t));
  });
  const auto vectorProperty = [&](ObjectKey key, const auto& apply) {
    Vec3 q;
    if (const std::optional<View>& value = slot[key]; value && quickVector(*value, q)) {
      apply(q);
      return;
    }
    property(key, [&](const nlohmann::json& j) {
      Vec3 v;
      assignVector(v, j);
      apply(v);
    });
  };
  vectorProperty(kPosition, [&](const Vec3& v) { o.setLocalPosition(v); });
  vectorProperty(kRotation, [&](const Vec3& v) { o.setLocalRotation(quatFromEuler(v)); });
  vectorProperty(kScale, [&](const Vec3& v) { o.setLocalScale(v); });

  if (const std::optional<View>& components = slot[kComponents]) {
    attempt([&] {
      if (!components->isArray()) fail(place(), "'components' must be a list");
      components->forEachElement([&](const View& cn) {
        attempt([&] {
          // Its two keys sorted out in one pass, as for the object.
          std::optional<View> classValue, fields;
          bool unknownKey = false;
          if (cn.isObject())
            cn.forEachMember([&](std::string_view key, const View& value) {
              if (key == "class")
                classValue = value;
              else if (key == "fields")
                fields = value;
              else
                unknownKey = true;
            });
          if (!classValue || !classValue->isString()) fail(place(), "every component needs a 'class'");
          const std::string_view cls = classValue->text();
          const ClassInfo* info = ClassDB::instance().find(cls);
          if (!info) fail(place(), fmt::format("unknown class '{}'", cls));
          if (unknownKey)
            cn.forEachMember([&](std::string_view key, const View&) {
              if (key != "class" && key != "fields")
                attempt([&] { fail(place(), fmt::format("component {}: unknown key '{}'", cls, key)); });
            });
          // Required companions are added once all listed components are on,
          // so a companion the scene data lists itself is not added twice.
          Component& c = staging_.stageComponent(o, *info);
          if (!fields) return;
          if (!fields->isObject()) fail(place(), fmt::format("component {}: 'fields' must be an object", cls));
          fields->forEachMember([&](std::string_view fname, const View& fvalue) {
            attempt([&] {
              const FieldInfo* f = info->field(fname);
              const auto fplace = [&] { return fmt::format("{}, component {}, field '{}'", place(), cls, fname); };
              if (!f) fail(fplace(), fmt::format("class {} has no such field", cls));
              if (!f->settable || !f->assign) fail(fplace(), "this field is private state and cannot be set");
              pending_.push_back({&c, f, keep(fvalue)});
            });
          });
        });
      });
    });
    staging_.stageRequired(o);
    // Noted while the object is at hand, for the binding-cycle check.
    const auto fires = [](const HandlerInfo& h) { return !h.fires.empty(); };
    if (std::any_of(o.components().begin(), o.components().end(), [&](const auto& component) {
          return std::any_of(component->classInfo().handlers.begin(), component->classInfo().handlers.end(), fires);
        }))
      firing_.push_back(&o);
  }
  if (children) {
    if (!children->isArray()) fail(place(), "'children' must be a list");
    forEachWithNext(*children, [&](const View& child, const View* next) {
      prefetchChild(&o, next);
      attempt([&] { buildObject(child, &o, roots); });
    });
  }
}


}  // namespace platform
