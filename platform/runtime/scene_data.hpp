#pragma once
// Building scene objects from scene data (see docs/scene-format.md).
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/hash_slots.hpp"
#include "platform/runtime/scene_staging.hpp"

namespace platform {

class Engine;

// Builds a whole object tree, all or nothing: the objects stay out of the
// scene until every class, field, reference and binding has resolved; on an
// error they are discarded and a LoadError names file, place and problem.
class SceneBuilder {
 public:
  SceneBuilder(SceneStaging& staging, const Content& content, int sceneId);
  // Objects of the catalogued scene `name`, not yet part of the running scene.
  std::vector<SceneObject*> build(const std::string& name);
  // Objects described by `file` (a scene file, or a template, whose paths are
  // relative to its own root).
  std::vector<SceneObject*> buildFile(const std::filesystem::path& file);
  // The same from a document already read from `fileName`.
  std::vector<SceneObject*> buildDocument(const nlohmann::json& doc, const std::string& fileName);
  // Checks `doc` the way buildDocument builds it, but goes on past each
  // problem (skipping the object, component, field or value at fault) and
  // returns all of them: those of the objects' shape first, then those of the
  // field values, each in file order; empty when the document would load.
  // What it builds is discarded: nothing joins the scene, no step runs.
  std::vector<LoadProblem> checkDocument(const nlohmann::json& doc, const std::string& fileName);
  // Every object the last build made, parents before their children and
  // siblings in file order (the order of a walk over the roots it returned).
  // Taken once: the list is empty after.
  std::vector<SceneObject*> takeBuilt() { return std::move(staged_); }
  // The table that found those objects by parent and name while they were
  // built: hashOfNamed(parent, name) leads to each one's place in that list,
  // and no two are alike. The index of a scene that starts empty takes it
  // over (SceneIndex::adoptAll). Taken once: the builder has a new one after.
  HashSlots takeTable() { return std::move(byParent_); }
  // A table to build with, emptied, so that a load of the size of the last
  // one grows none (the one the index gave back).
  void reuseTable(HashSlots table) {
    byParent_ = std::move(table);
    byParent_.clear();
  }

 private:
  // A field value in the document being built from, or copied out of a
  // streamed file.
  using KeptValue = std::variant<const nlohmann::json*, FlatJson::Value>;
  // A field value read once every object is there (its place is named
  // from the component and the field only when it fails).
  struct PendingField {
    Component* component;
    const FieldInfo* field;
    KeptValue value;
  };
  class Resolver;

  // The steps of a build: `begin` forgets the last one, `buildTops` builds
  // top-level object descriptions (however many at a time), `finish`
  // assigns the field values and checks the bindings, and `guarded` runs
  // steps so that a problem discards whatever they built.
  void begin(const std::string& fileName);
  template <class View>
  void buildTops(std::span<const View> tops, std::vector<SceneObject*>& roots);
  void finish();
  template <class Body>
  std::vector<SceneObject*> guarded(std::vector<SceneObject*>& roots, Body&& body);
  template <class View>
  static bool hasObjectList(const View& doc);
  template <class View>
  void buildObject(const View& node, SceneObject* parent, std::vector<SceneObject*>& roots);
  // A field value kept until the fields are assigned.
  template <class View>
  KeptValue keep(const View& value);
  void refuseCycles() const;
  [[noreturn]] void fail(const std::string& place, const std::string& what) const;
  // Runs one step of the build. While checking, a problem it raises is noted
  // and the build goes on with the next step; otherwise it ends the build.
  template <class Step>
  void attempt(Step&& step);

  SceneStaging& staging_;
  const Content& content_;
  int sceneId_;
  std::string fileName_;
  std::vector<SceneObject*> staged_;  // in file order
  std::vector<SceneObject*> firing_;  // staged objects whose handlers fire bindings
  // Staged objects by parent and name: places in staged_.
  HashSlots byParent_;
  SceneObject* stagedChild(const SceneObject* parent, std::string_view name) const;
  SceneObject* staged(std::string_view path) const;  // "A/B/C"
  template <class View>
  void prefetchChild(const SceneObject* parent, const View* node) const;
  std::vector<PendingField> pending_;
  // Field values copied out of a file's nodes before those are dropped,
  // turned into nlohmann::json one at a time as they are assigned.
  FlatJson kept_;
  std::vector<LoadProblem>* problems_ = nullptr;  // set while checking
};

}  // namespace platform
