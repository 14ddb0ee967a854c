#pragma once
// Scene objects and the weak references that point at them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component_memory.hpp"
#include "platform/core/math.hpp"

namespace platform {

class Component;
class Engine;
class SceneObject;

// Told of every write to an object's active flag (the engine passes it on to
// its observers). Kept as an interface so that objects need not know the engine.
class ActiveFlagListener {
 public:
  virtual void noteActiveWrite(SceneObject& object, bool value, bool changed) = 0;

 protected:
  ~ActiveFlagListener() = default;
};

// A reference to a scene object that knows when the object is gone. Objects
// live in an arena whose entries are recycled but never freed; each entry
// carries a generation that changes when its object ends, so a stale reference
// reads as empty instead of dangling.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(SceneObject* object);  // NOLINT: implicit from a live object (or null)
  SceneObject* get() const;
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjectRef& other) const = default;

 private:
  SceneObject* object_ = nullptr;
  std::uint32_t generation_ = 0;
};

class alignas(64) SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  // Path from the scene root, names joined with '/'.
  const std::string& path() const { return path_; }
  Engine& engine() const { return *engine_; }
  bool alive() const { return alive_; }
  // Removal was asked for; the object ends at the end of this frame.
  bool removalPending() const { return pendingRemoval_; }
  // Ending now, with its subtree and components (while they are freed).
  bool ending() const { return doomed_; }
  int scene() const { return scene_; }

  // Active flag. Hiding an object hides its children and stops their ticks.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  // Writes the flag; returns whether it changed. A write of the value the
  // flag already has changes nothing (it is still reported to observers).
  bool setActive(bool value);

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  SceneObject* child(std::string_view name) const;

  // Local pose, relative to the parent.
  const Vec3& localPosition() const {
    if (cache_ & kPositionPending) resolvePosition();
    return localPosition_;
  }
  const Quat& localRotation() const {
    if (cache_ & kRotationPending) resolveRotation();
    return localRotation_;
  }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    cache_ &= ~kPositionPending;
    poseChanged();
  }
  void setLocalRotation(const Quat& q) {
    localRotation_ = normalized(q);
    cache_ &= ~kRotationPending;
    poseChanged();
  }
  void setLocalScale(const Vec3& s) {
    localScale_ = s;
    poseChanged();
  }
  Vec3 localEulerAngles() const { return eulerFromQuat(localRotation()); }

  // World pose. A world position or rotation given (below) and not yet
  // made local is read as it was given: the local value worked out from it
  // later gives it back to within rounding.
  Vec3 position() const;
  Quat rotation() const {
    if (!(cache_ & kRotation)) computeRotation();
    return worldRotation_;
  }
  Vec3 eulerAngles() const {
    // A world rotation given and not yet made local is converted as it was
    // given (the conversion normalises it).
    if (cache_ & kRotationPending) return eulerFromQuat(localRotation_);
    return eulerFromQuat(rotation());
  }
  // The local position and rotation that give these world ones are worked
  // out when first needed, not at once: a pose written again before
  // anything reads it (a page anchor's, every frame) costs only the write.
  void setPosition(const Vec3& world) {
    cache_ &= ~kPositionPending;  // an earlier position not yet worked out is dropped
    if (!parent_) {
      localPosition_ = world;
      poseChanged();
      return;
    }
    parent_->worldInverse();  // held by the parent until this one is worked out
    poseChanged();
    localPosition_ = world;
    cache_ |= kPositionPending;
  }
  void setRotation(const Quat& world) {
    cache_ &= ~kRotationPending;  // an earlier rotation not yet worked out is dropped
    if (!parent_) {
      localRotation_ = normalized(world);
      poseChanged();
      return;
    }
    parent_->rotation();  // held by the parent until this one is worked out
    poseChanged();
    localRotation_ = world;
    cache_ |= kRotationPending;
  }
  void setEulerAngles(const Vec3& worldDegrees) { setRotation(quatFromEuler(worldDegrees)); }

  Vec3 right() const { return rightOf(rotation()); }
  Vec3 up() const { return upOf(rotation()); }
  Vec3 forward() const { return forwardOf(rotation()); }

  // Turns about the object's own axes by Euler angles in degrees, on top of
  // the current rotation.
  void rotateSelf(const Vec3& degrees);
  // Turns about the line through `point` along world direction `axis`.
  void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
  // Moves along the object's own right, up and forward directions.
  void translateSelf(const Vec3& amount);

  // The object's own space to world space, scale included, and back. Both
  // are kept until the local pose of the object or of an ancestor changes.
  const glm::mat4& worldMatrix() const {
    if (!(cache_ & kWorld)) computeWorld();
    return world_;
  }
  const glm::mat4& worldInverse() const {
    if (!(cache_ & kInverse)) computeInverse();
    return worldInverse_;
  }

  // The first component of kind T on this object, or null.
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  using ComponentList = std::vector<std::unique_ptr<Component>, component_memory::Allocator<std::unique_ptr<Component>>>;
  const ComponentList& components() const { return components_; }

 private:
  friend class Engine;
  friend class ObjectRef;
  friend class ObjectArena;
  friend class SceneBuilder;
  friend class SceneIndex;
  SceneObject() = default;

  // Each cached world value (matrix, inverse, rotation) is computed from the
  // parent's, so an object holding any holds its parent's too. A pose write
  // clears the object's and those of its subtree, stopping at objects that
  // hold none (whose subtrees hold none either): repeated writes cost
  // nothing more, and a write never walks a subtree it already cleared.
  //
  // A position or rotation given in world space and not yet made local (see
  // setPosition) waits in localPosition_ or localRotation_, its flag set. It
  // is worked out under the parent's world inverse or rotation of the moment
  // it was given, which the parent keeps cached until then: the object
  // counts as holding a cached value, so the parent's next pose change
  // reaches it and works it out first, while the parent's old values are
  // still there to read.
  void poseChanged() {
    if (cache_ & kHeld) invalidateWorld();
  }
  // Clears the object's cached values and those below it.
  void invalidateWorld();
  // The same when an ancestor's pose changed: poses waiting to be worked
  // out are worked out first.
  void invalidateFromAbove();
  void resolveRotation() const;
  void resolvePosition() const;
  void computeWorld() const;
  void computeRotation() const;
  void computeInverse() const;

  // What the passes over a whole scene (its load, its teardown, walks) read
  // fills the object's first cache line, so that a pass over a scene larger
  // than the caches brings in one line per object.
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  ComponentList components_;
  int scene_ = 0;
  bool active_ = true;
  bool alive_ = false;
  bool pendingRemoval_ = false;
  bool doomed_ = false;  // ending now, with its subtree (engine bookkeeping)

  // The second line: what the index reads and what ending an object clears.
  std::uint32_t generation_ = 1;
  std::uint64_t joinOrder_ = 0;  // a top-level object's place among them (scene index)
  Engine* engine_ = nullptr;
  ActiveFlagListener* activeListener_ = nullptr;
  std::string name_;
  std::string tag_;
  std::string path_;
  mutable Vec3 localPosition_{0.0f};
  mutable Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  // Which world values below are valid (world_, worldInverse_,
  // worldRotation_), and whether localRotation_ or localPosition_ holds a
  // world value yet to be made local.
  enum : std::uint8_t {
    kWorld = 1,
    kInverse = 2,
    kRotation = 4,
    kHeld = kWorld | kInverse | kRotation,
    kRotationPending = 8,
    kPositionPending = 16,
  };
  mutable std::uint8_t cache_ = 0;
  mutable glm::mat4 world_{1.0f};
  mutable glm::mat4 worldInverse_{1.0f};
  mutable Quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

inline ObjectRef::ObjectRef(SceneObject* object)
    : object_(object && object->alive_ ? object : nullptr), generation_(object_ ? object->generation_ : 0) {}

inline SceneObject* ObjectRef::get() const {
  if (object_ && object_->alive_ && object_->generation_ == generation_) return object_;
  return nullptr;
}

}  // namespace platform
