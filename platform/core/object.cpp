#include "platform/core/object.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <cstring>

namespace platform {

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
  cache_ &= ~kHeld;
  // Children hold cached values, or poses waiting for this object's, only
  // when this object held some.
  for (SceneObject* c : children_)
    if (c->cache_) c->invalidateFromAbove();
}

void SceneObject::invalidateFromAbove() {
  if (cache_ & kRotationPending) resolveRotation();
  if (cache_ & kPositionPending) resolvePosition();
  if (cache_ & kHeld) invalidateWorld();
}

void SceneObject::resolveRotation() const {
  // An object given back to the arena has lost its parent: what it holds
  // stays as it is.
  if (!parent_) {
    cache_ &= ~kRotationPending;
    return;
  }
  // As setRotation would have worked it out when it was called: the
  // parent's cached world rotation is still the one of that moment.
  const Quat q = normalized(localRotation_);
  // glm::inverse of the identity, as it comes out: the conjugate over 1.
  static constexpr Quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);
  static constexpr Quat kIdentityInverse(1.0f, -0.0f, -0.0f, -0.0f);
  const Quat& p = parent_->worldRotation_;
  const bool identity = std::memcmp(&p, &kIdentity, sizeof(Quat)) == 0;
  localRotation_ = normalized((identity ? kIdentityInverse : glm::inverse(p)) * q);
  cache_ &= ~kRotationPending;
}

void SceneObject::resolvePosition() const {
  if (!parent_) {
    cache_ &= ~kPositionPending;
    return;
  }
  localPosition_ = Vec3(parent_->worldInverse_ * glm::vec4(localPosition_, 1.0f));
  cache_ &= ~kPositionPending;
}

void SceneObject::computeWorld() const {
  if (cache_ & kRotationPending) resolveRotation();
  if (cache_ & kPositionPending) resolvePosition();
  // T * R * S written out: the rotation's columns scaled, the position last.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  const glm::mat4 local(glm::vec4(r[0] * localScale_.x, 0.0f), glm::vec4(r[1] * localScale_.y, 0.0f),
                        glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
  world_ = parent_ ? parent_->worldMatrix() * local : local;
  cache_ |= kWorld;
}

void SceneObject::computeRotation() const {
  if (cache_ & kRotationPending) {
    // Still the world value given, read as it was given; the local one is
    // worked out when something needs it.
    worldRotation_ = normalized(localRotation_);
    cache_ |= kRotation;
    return;
  }
  worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
  cache_ |= kRotation;
}

Vec3 SceneObject::position() const {
  if (cache_ & kPositionPending) return localPosition_;  // the world value given
  if ((cache_ & kWorld) || !parent_) return (cache_ & kWorld) ? Vec3(world_[3]) : localPosition_;
  return Vec3(parent_->worldMatrix() * glm::vec4(localPosition_, 1.0f));
}

void SceneObject::computeInverse() const {
  if (cache_ & kRotationPending) resolveRotation();
  if (cache_ & kPositionPending) resolvePosition();
  // The inverse of T * R * S is S^-1 * R^T * T^-1, formed directly.
  const glm::mat3 rt = glm::transpose(glm::mat3_cast(localRotation_));
  const Vec3 inv = 1.0f / localScale_;
  const glm::mat3 m(rt[0] * inv, rt[1] * inv, rt[2] * inv);
  const glm::mat4 localInverse(glm::vec4(m[0], 0.0f), glm::vec4(m[1], 0.0f), glm::vec4(m[2], 0.0f),
                               glm::vec4(-(m * localPosition_), 1.0f));
  worldInverse_ = parent_ ? localInverse * parent_->worldInverse() : localInverse;
  cache_ |= kInverse;
}

void SceneObject::rotateSelf(const Vec3& degrees) {
  localRotation_ = normalized(localRotation() * quatFromEuler(degrees));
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
