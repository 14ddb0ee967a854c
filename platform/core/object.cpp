/*
 * Implements weak references and the pose arithmetic of the object tree. Local position, rotation
 * and scale are the stored truth; world values are computed on demand through the parent chain and
 * cached. World setters convert their input into the parent's space, store it as local pose and
 * then call poseChanged(), which clears the caches of the object and its subtree.
 */
#include "platform/core/object.hpp"

#include <glm/gtc/matrix_transform.hpp>

namespace platform {

// A null or ended object gives the same empty state as a default reference, so the two compare
// equal.
ObjectRef::ObjectRef(SceneObject* object)
    : object_(object && object->alive_ ? object : nullptr), generation_(object_ ? object->generation_ : 0) {}

SceneObject* ObjectRef::get() const {
  if (object_ && object_->alive_ && object_->generation_ == generation_) return object_;
  return nullptr;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

bool SceneObject::setActive(bool value) {
  const bool changed = active_ != value;
  active_ = value;
  // Runs after the flag is stored, so the listener already reads the new value from the object.
  if (activeListener_) activeListener_->noteActiveWrite(*this, value, changed);
  return changed;
}

SceneObject* SceneObject::child(std::string_view name) const {
  for (SceneObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

void SceneObject::invalidateWorld() {
  cached_ = worldValid_ = inverseValid_ = rotationValid_ = false;
  for (SceneObject* c : children_)
    if (c->cached_) c->invalidateWorld();
}

void SceneObject::computeWorld() const {
  // T * R * S written out: the rotation's columns scaled, the position last.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  const glm::mat4 local(glm::vec4(r[0] * localScale_.x, 0.0f), glm::vec4(r[1] * localScale_.y, 0.0f),
                        glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
  // Asking the parent for its matrix fills the parent's cache first, which keeps the rule that
  // lets invalidateWorld() skip uncached children.
  world_ = parent_ ? parent_->worldMatrix() * local : local;
  worldValid_ = cached_ = true;
}

void SceneObject::computeRotation() const {
  worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
  rotationValid_ = cached_ = true;
}

Vec3 SceneObject::position() const {
  if (worldValid_ || !parent_) return worldValid_ ? Vec3(world_[3]) : localPosition_;
  // Transforms just the one point and leaves this object's own matrix uncomputed.
  return Vec3(parent_->worldMatrix() * glm::vec4(localPosition_, 1.0f));
}

const glm::mat4& SceneObject::worldInverse() const {
  if (inverseValid_) return worldInverse_;
  // The inverse of T * R * S is S^-1 * R^T * T^-1, formed directly.
  const glm::mat3 rt = glm::transpose(glm::mat3_cast(localRotation_));
  // Each scale component must be nonzero, or the inverse holds infinities.
  const Vec3 inv = 1.0f / localScale_;
  const glm::mat3 m(rt[0] * inv, rt[1] * inv, rt[2] * inv);
  const glm::mat4 localInverse(glm::vec4(m[0], 0.0f), glm::vec4(m[1], 0.0f), glm::vec4(m[2], 0.0f),
                               glm::vec4(-(m * localPosition_), 1.0f));
  worldInverse_ = parent_ ? localInverse * parent_->worldInverse() : localInverse;
  inverseValid_ = cached_ = true;
  return worldInverse_;
}

void SceneObject::setPosition(const Vec3& world) {
  localPosition_ = parent_ ? Vec3(parent_->worldInverse() * glm::vec4(world, 1.0f)) : world;
  poseChanged();
}

void SceneObject::setRotation(const Quat& world) {
  const Quat q = glm::normalize(world);
  // Undoes the parent's rotation first, since world rotation is parent times local; scale plays no
  // part.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
  poseChanged();
}

void SceneObject::rotateSelf(const Vec3& degrees) {
  // Multiplying on the right turns about the object's own axes; on the left it would use the
  // parent's.
  localRotation_ = glm::normalize(localRotation_ * quatFromEuler(degrees));
  poseChanged();
}

void SceneObject::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  const float len = glm::length(axis);
  if (len == 0.0f) return;
  const Quat turn = glm::angleAxis(degrees * kDegToRad, axis / len);
  // For example, 90 degrees about y through the origin takes (1, 0, 0) to (0, 0, -1).
  setPosition(point + turn * (position() - point));
  setRotation(turn * rotation());
}

void SceneObject::translateSelf(const Vec3& amount) { setPosition(position() + rotation() * amount); }

}  // namespace platform
