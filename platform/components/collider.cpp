#include "platform/components/collider.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/runtime/engine.hpp"

namespace platform {

glm::mat4 localToWorld(const SceneObject& object) { return object.worldMatrix(); }

// ---------------------------------------------------------------- shapes

void HitShape::onCreate() {
  picking_ = &engine().service<Picking>();
  picking_->add(this);
}

HitShape::~HitShape() {
  if (picking_) picking_->drop(this);
}

std::optional<float> HitShape::hit(const Ray& ray) const {
  const SceneObject& o = object();
  // A shape squashed flat on some axis has no inside to hit.
  if (std::fabs(glm::determinant(o.worldMatrix())) < 1e-12f) return std::nullopt;
  const glm::mat4& toLocal = o.worldInverse();
  // The map is affine, so a distance along the local ray (with its direction
  // carried over unnormalised) is the same distance along the world ray.
  const Ray local{Vec3(toLocal * glm::vec4(ray.origin, 1.0f)), Vec3(toLocal * glm::vec4(ray.direction, 0.0f))};
  return hitLocal(local);
}

void HitBox::bind(ClassBuilder<HitBox>& b) { b.field("center", &HitBox::center).field("size", &HitBox::size); }

std::optional<float> HitBox::hitLocal(const Ray& ray) const {
  const Vec3 half = glm::abs(size) * 0.5f;
  const Vec3 lo = center - half, hi = center + half;
  float enter = -std::numeric_limits<float>::infinity();
  float leave = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    const float o = ray.origin[axis], d = ray.direction[axis];
    if (std::fabs(d) < 1e-12f) {
      if (o < lo[axis] || o > hi[axis]) return std::nullopt;  // parallel to this slab and outside it
      continue;
    }
    float t0 = (lo[axis] - o) / d, t1 = (hi[axis] - o) / d;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    if (enter > leave) return std::nullopt;
  }
  if (leave < 0.0f) return std::nullopt;  // behind the ray's start
  return std::max(enter, 0.0f);
}

void HitSphere::bind(ClassBuilder<HitSphere>& b) {
  b.field("center", &HitSphere::center).field("radius", &HitSphere::radius);
}

std::optional<float> HitSphere::hitLocal(const Ray& ray) const {
  // Solve |origin + t * direction - center| = radius for the smaller t >= 0.
  const Vec3 oc = ray.origin - center;
  const float a = glm::dot(ray.direction, ray.direction);
  const float b = glm::dot(oc, ray.direction);
  const float c = glm::dot(oc, oc) - radius * radius;
  if (c <= 0.0f) return 0.0f;  // starts inside
  const float disc = b * b - a * c;
  if (disc < 0.0f || b > 0.0f) return std::nullopt;  // misses, or points away
  return (-b - std::sqrt(disc)) / a;
}

// ---------------------------------------------------------------- picking

Picking::Picking(Engine& engine) : engine_(engine) {
  if (!engine.hasPicker()) engine.setPicker([this](const Vec3& point) { return pickAt(point); });
}

void Picking::add(HitShape* shape) {
  shape->pickIndex_ = shapes_.size();
  shapes_.push_back(shape);
}

void Picking::drop(HitShape* shape) {
  if (shape->pickIndex_ >= shapes_.size() || shapes_[shape->pickIndex_] != shape) return;
  if (shape->pickIndex_ + 1 == shapes_.size()) {
    // The last one (as when a scene ends, last made first): the list
    // shortens, with any holes before it, and no other shape is touched.
    shapes_.pop_back();
    while (!shapes_.empty() && !shapes_.back()) {
      shapes_.pop_back();
      --holes_;
    }
    return;
  }
  shapes_[shape->pickIndex_] = nullptr;
  ++holes_;
  // Once half the list is holes, close them up in one pass, keeping the order.
  if (holes_ * 2 < shapes_.size()) return;
  std::size_t kept = 0;
  for (HitShape* s : shapes_)
    if (s) {
      s->pickIndex_ = kept;
      shapes_[kept++] = s;
    }
  shapes_.resize(kept);
  holes_ = 0;
}

SceneObject* Picking::pick(const Ray& ray) const {
  SceneObject* best = nullptr;
  float nearest = std::numeric_limits<float>::infinity();
  for (const HitShape* s : shapes_) {
    if (!s) continue;
    SceneObject& o = s->object();
    if (!o.activeInHierarchy()) continue;
    if (const std::optional<float> t = s->hit(ray); t && *t < nearest) {
      nearest = *t;
      best = &o;
    }
  }
  return best;
}

SceneObject* Picking::pickAt(const Vec3& screenPoint) const {
  const ViewCamera* camera = ViewCamera::main(engine_);
  if (!camera) {
    engine_.log().warn(fmt::format("press at ({}, {}) reaches no object: no camera is shown", screenPoint.x,
                                   screenPoint.y));
    return nullptr;
  }
  return pick(camera->rayThrough(screenPoint));
}

}  // namespace platform
