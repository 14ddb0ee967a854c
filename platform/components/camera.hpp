#pragma once
// Viewing: the camera that looks at the scene and the component that stands
// for a drawn mesh.
//
// A ViewCamera sits on a scene object and looks along that object's forward
// (+z) axis, with x to the right and y up on screen. Screen points are in
// pixels with the origin at the bottom left, as in platform/input.hpp; the
// camera covers the whole screen, `screenWidth` by `screenHeight` pixels.
//
// The main camera is the first camera created whose object is shown.
#include <string>
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/service.hpp"

namespace platform {

class Engine;
class CameraList;

// A half-line in world space; `direction` has length 1.
struct Ray {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};
  Vec3 at(float distance) const { return origin + direction * distance; }
};

class ViewCamera : public Component {
  ARBOOK_CLASS(ViewCamera)

 public:
  float verticalFieldOfView = 60.0f;  // degrees, top to bottom of the screen
  float screenWidth = 1080.0f;        // pixels
  float screenHeight = 1920.0f;       // pixels

  ~ViewCamera() override;

  // Screen pixels to viewport units: (0, 0) bottom left, (1, 1) top right;
  // z is kept. Also right for differences of two screen points.
  Vec3 screenToViewport(const Vec3& screen) const;
  // The ray from the camera's position through a screen point.
  Ray rayThrough(const Vec3& screen) const;

  // The engine's main camera, or null when no camera is shown.
  static ViewCamera* main(Engine& engine);

 private:
  void onCreate() override;
  glm::vec2 screenSize() const;
  CameraList* list_ = nullptr;  // the list this camera joined at creation
};

// The cameras of an engine in the order they were created.
class CameraList : public EngineService {
 public:
  explicit CameraList(Engine&) {}
  ViewCamera* main() const;
  void add(ViewCamera* camera) { cameras_.push_back(camera); }
  void drop(ViewCamera* camera) { std::erase(cameras_, camera); }

 private:
  std::vector<ViewCamera*> cameras_;
};

// The shapes a MeshView can draw without a model file.
enum class MeshShape { None, Box, Sphere, Cylinder, Cone, Sparkles };

// In scene data: "", "box", "sphere", "cylinder", "cone" or "sparkles".
template <>
struct FieldTraits<MeshShape> {
  static constexpr FieldKind kind = FieldKind::Other;  // a choice, not free text
  static void assign(MeshShape& out, const nlohmann::json& v, FieldResolver&);
};

// What an object draws. The headless engine draws nothing; the component
// marks the objects that are drawn, and classes that turn or scale what is
// drawn declare that they need one. A window draws:
//   - `mesh`, when it names a glTF 2.0 file (".gltf" or ".glb", relative to
//     the content folder); any other text only names the mesh;
//   - `shape`, a unit-sized primitive (centred on the object, standing on
//     its base for the cylinder and the cone) in `color`;
//   - `label`, a caption on the screen just under the object's origin.
// "sparkles" is a small particle effect about the object.
class MeshView : public Component {
  ARBOOK_CLASS(MeshView)

 public:
  std::string mesh;  // name of the mesh asset, or a glTF file
  MeshShape shape = MeshShape::None;
  Vec3 color{0.8f, 0.8f, 0.8f};  // red, green, blue, 0 to 1
  std::string label;

  // A drawing backend's handle for what this view draws, -1 until it has
  // looked at it. Not scene data.
  int drawHandle = -1;

  // Whether `mesh` names a model file to load.
  bool hasModelFile() const;
};

}  // namespace platform
