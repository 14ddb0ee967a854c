/*
 * Turns screen points into world rays for picking and keeps the list from which the main camera is
 * chosen. A camera joins the engine's CameraList on creation and leaves it on destruction, so the
 * list's raw pointers stay valid between the two. The conversions run from pixels to viewport
 * units to a direction in camera space, which the object's rotation then carries into the world.
 * The mesh view's scene-data parsing is here too.
 */
#include "platform/components/camera.hpp"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/runtime/engine.hpp"

namespace platform {

void ViewCamera::bind(ClassBuilder<ViewCamera>& b) {
  b.field("verticalFieldOfView", &ViewCamera::verticalFieldOfView)
      .field("screenWidth", &ViewCamera::screenWidth)
      .field("screenHeight", &ViewCamera::screenHeight);
}

void ViewCamera::onCreate() {
  list_ = &engine().service<CameraList>();
  // Joining comes before the checks below, so a camera whose check throws stays listed until its
  // destructor drops it.
  list_->add(this);
  // A camera without a screen area cannot convert anything; say so once,
  // here, rather than dividing by zero on every conversion.
  if (!(screenWidth > 0.0f) || !(screenHeight > 0.0f))
    throw std::invalid_argument(fmt::format("'{}': screen size {} x {} pixels must be above 0 on both axes",
                                            object().path(), screenWidth, screenHeight));
  // Negating the whole range test also rejects NaN, which fails each comparison.
  if (!(verticalFieldOfView > 0.0f && verticalFieldOfView < 180.0f))
    throw std::invalid_argument(fmt::format("'{}': verticalFieldOfView {} must lie between 0 and 180 degrees",
                                            object().path(), verticalFieldOfView));
}

ViewCamera::~ViewCamera() {
  // Null when onCreate never ran, so there is nothing to leave.
  if (list_) list_->drop(this);
}

glm::vec2 ViewCamera::screenSize() const {
  // A size rejected at creation falls back to one pixel, so nothing divides by zero.
  return {screenWidth > 0.0f ? screenWidth : 1.0f, screenHeight > 0.0f ? screenHeight : 1.0f};
}

Vec3 ViewCamera::screenToViewport(const Vec3& screen) const {
  const glm::vec2 size = screenSize();
  return {screen.x / size.x, screen.y / size.y, screen.z};
}

Ray ViewCamera::rayThrough(const Vec3& screen) const {
  const glm::vec2 size = screenSize();
  const float fov = verticalFieldOfView > 0.0f && verticalFieldOfView < 180.0f ? verticalFieldOfView : 60.0f;
  // With 60 degrees this is tan(30°), about 0.577; on a 1080 x 1920 screen halfWidth is then about
  // 0.325.
  const float halfHeight = std::tan(0.5f * fov * kDegToRad);  // half the screen's height at distance 1
  const float halfWidth = halfHeight * size.x / size.y;
  const Vec3 v = screenToViewport(screen);
  // Maps viewport 0..1 to -1..1 about the screen's centre. On that screen, pixel (1080, 960) gives
  // viewport (1, 0.5) and local (0.325, 0, 1).
  const Vec3 local((2.0f * v.x - 1.0f) * halfWidth, (2.0f * v.y - 1.0f) * halfHeight, 1.0f);
  const SceneObject& o = object();
  return {o.position(), glm::normalize(o.rotation() * local)};
}

ViewCamera* ViewCamera::main(Engine& engine) { return engine.service<CameraList>().main(); }

ViewCamera* CameraList::main() const {
  // Hidden cameras are skipped but keep their place, so an earlier one takes over again once
  // shown.
  for (ViewCamera* c : cameras_)
    if (c->object().activeInHierarchy()) return c;
  return nullptr;
}

void FieldTraits<MeshShape>::assign(MeshShape& out, const nlohmann::json& v, FieldResolver&) {
  static const std::pair<std::string_view, MeshShape> names[] = {
      {"", MeshShape::None},         {"box", MeshShape::Box},   {"sphere", MeshShape::Sphere},
      {"cylinder", MeshShape::Cylinder}, {"cone", MeshShape::Cone}, {"sparkles", MeshShape::Sparkles}};
  if (v.is_string())
    for (const auto& [name, shape] : names)
      if (v.get<std::string>() == name) {
        out = shape;
        return;
      }
  // Reached for non-strings and unknown names alike; `out` is left unchanged.
  throw DataError("expected \"box\", \"sphere\", \"cylinder\", \"cone\", \"sparkles\" or \"\", found " + v.dump());
}

void MeshView::bind(ClassBuilder<MeshView>& b) {
  b.field("mesh", &MeshView::mesh)
      .field("shape", &MeshView::shape)
      .field("color", &MeshView::color)
      .field("label", &MeshView::label);
}

bool MeshView::hasModelFile() const { return mesh.ends_with(".gltf") || mesh.ends_with(".glb"); }

}  // namespace platform
