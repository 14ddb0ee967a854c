#pragma once
// Hit shapes and picking: which object a pointer press lands on.
//
// A hit shape (HitBox, HitSphere) is a component whose shape is given in its
// object's own space, so it moves, turns and scales with the object. A press
// at a screen point casts the main camera's ray through that point; the press
// goes to the object of the nearest shape the ray meets. Hidden objects are
// never hit.
//
// The first hit shape an engine creates installs the engine's picker (unless
// another picker is installed already), so a scene with a camera and shapes
// needs nothing more for presses to arrive.
#include <optional>
#include <vector>

#include "platform/components/camera.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/service.hpp"

namespace platform {

class Engine;
class Picking;

// The base of the shapes; not a component class of its own.
class HitShape : public Component {
 public:
  Vec3 center{0.0f};  // in the object's own space

  ~HitShape() override;
  // Distance along `ray` to where it enters the shape, 0 if it starts
  // inside, or nothing if it misses.
  std::optional<float> hit(const Ray& ray) const;

 protected:
  void onCreate() override;
  // The same test in the object's own space; `ray.direction` is not of
  // length 1 there, and the distance is counted in its units.
  virtual std::optional<float> hitLocal(const Ray& ray) const = 0;

 private:
  friend class Picking;
  Picking* picking_ = nullptr;
  std::size_t pickIndex_ = 0;  // where the picking list holds this shape
};

// A box of `size` (edge lengths) around `center`.
class HitBox : public HitShape {
  ARBOOK_CLASS(HitBox)

 public:
  Vec3 size{1.0f};

 private:
  std::optional<float> hitLocal(const Ray& ray) const override;
};

// A ball of `radius` around `center`.
class HitSphere : public HitShape {
  ARBOOK_CLASS(HitSphere)

 public:
  float radius = 0.5f;

 private:
  std::optional<float> hitLocal(const Ray& ray) const override;
};

// The engine's hit shapes, and the picker that searches them.
class Picking : public EngineService {
 public:
  explicit Picking(Engine& engine);
  // The object of the nearest shown shape on `ray`; ties go to the shape
  // created first. Null when the ray meets none.
  SceneObject* pick(const Ray& ray) const;
  // The same for a screen point, through the main camera. Null, with a
  // warning in the log, when no camera is shown.
  SceneObject* pickAt(const Vec3& screenPoint) const;

  // Adding and dropping a shape take constant time (dropping leaves a hole
  // that a later compaction closes), so ending a scene full of shapes stays
  // linear in its shapes.
  void add(HitShape* shape);
  void drop(HitShape* shape);
  // Shapes held now.
  std::size_t shapeCount() const { return shapes_.size() - holes_; }

 private:
  Engine& engine_;
  std::vector<HitShape*> shapes_;  // in the order they were made; null for a dropped one
  std::size_t holes_ = 0;
};

// The object's own space to world space, scale included.
glm::mat4 localToWorld(const SceneObject& object);

}  // namespace platform
