#include "platform/core/object.hpp"

#include <glm/gtc/matrix_transform.hpp>


namespace platform {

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
  if (activeListener_) activeListener_->noteActiveWrite(*this, value, changed);
  return changed;
}

SceneObject* SceneObject::child(std::string_view name) const {
  for (SceneObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

glm::mat4 SceneObject::worldMatrix() const {
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(glm::mat4(1.0f), localScale_);
  return parent_ ? parent_->worldMatrix() * local : local;
}

Vec3 SceneObject::position() const {
  if (!parent_) return localPosition_;
  return Vec3(parent_->worldMatrix() * glm::vec4(localPosition_, 1.0f));
}

Quat SceneObject::rotation() const {
  Quat q = localRotation_;
  for (const SceneObject* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

void SceneObject::setPosition(const Vec3& world) {
  if (!parent_) {
    localPosition_ = world;
    return;
  }
  localPosition_ = Vec3(glm::inverse(parent_->worldMatrix()) * glm::vec4(world, 1.0f));
}

void SceneObject::setRotation(const Quat& world) {
  const Quat q = glm::normalize(world);
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
}

void SceneObject::rotateSelf(const Vec3& degrees) {
  localRotation_ = glm::normalize(localRotation_ * quatFromEuler(degrees));
}

void SceneObject::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
  const float len = glm::length(axis);
  if (len == 0.0f) return;
  const Quat turn = glm::angleAxis(degrees * kDegToRad, axis / len);
  setPosition(point + turn * (position() - point));
  setRotation(turn * rotation());
}

void SceneObject::translateSelf(const Vec3& amount) { setPosition(position() + rotation() * amount); }

}  // namespace platform
