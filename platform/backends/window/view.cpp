/*
 * Builds the matrices that carry world points to clip space, and the pixel arithmetic around them.
 * makeView reduces either the intrinsics or a field of view to a focal length and centre in
 * pixels, which pinhole turns into the projection; View::project applies the resulting matrices to
 * one point. letterbox stands apart from these and works in whole pixels.
 */
#include "platform/backends/window/view.hpp"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/components/camera.hpp"

namespace platform::window {

namespace {

// A pinhole camera's projection into GL clip space, for camera axes x right,
// y up, z forward and pixels measured from the top left.
glm::mat4 pinhole(float fx, float fy, float cx, float cy, glm::vec2 size) {
  glm::mat4 p(0.0f);
  p[0][0] = 2.0f * fx / size.x;
  p[2][0] = 2.0f * cx / size.x - 1.0f;
  p[1][1] = 2.0f * fy / size.y;
  p[2][1] = 1.0f - 2.0f * cy / size.y;
  // After the divide by w, depth kNear lands on -1 and kFar on 1.
  p[2][2] = (View::kFar + View::kNear) / (View::kFar - View::kNear);
  p[3][2] = -2.0f * View::kFar * View::kNear / (View::kFar - View::kNear);
  // w becomes the camera-space z, positive in front because z points forward.
  p[2][3] = 1.0f;
  return p;
}

}  // namespace

bool View::project(const glm::vec3& world, glm::vec2& pixel) const {
  const glm::vec4 clip = projection * view * glm::vec4(world, 1.0f);
  // With a pinhole projection w is the depth, so this also keeps the division below away from
  // zero; pixel is left untouched.
  if (clip.w <= View::kNear) return false;
  pixel = {(clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(size.x) + static_cast<float>(origin.x),
           (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(size.y) + static_cast<float>(origin.y)};
  return true;
}

glm::ivec4 letterbox(glm::ivec2 window, glm::vec2 shape) {
  window = glm::max(window, glm::ivec2(1));
  // Written negated so that NaN lands here too.
  if (!(shape.x > 0.0f && shape.y > 0.0f)) return {0, 0, window.x, window.y};
  const glm::vec2 w(window);
  // A 9:16 shape in a 1920x1080 window gets scale 67.5, size 608x1080 and corner (656, 0).
  const float scale = std::min(w.x / shape.x, w.y / shape.y);
  // Within a pixel of the window's own proportions: no bars.
  glm::ivec2 size = glm::clamp(glm::ivec2(glm::round(shape * scale)), glm::ivec2(1), window);
  if (std::abs(size.x - window.x) <= 1 && std::abs(size.y - window.y) <= 1) size = window;
  const glm::ivec2 at = (window - size) / 2;
  return {at.x, at.y, size.x, size.y};
}

View makeView(Engine& engine, glm::ivec2 size, const vision::Intrinsics* intrinsics) {
  View v;
  v.size = glm::max(size, glm::ivec2(1));
  const glm::vec2 s(v.size);
  const ViewCamera* camera = ViewCamera::main(engine);
  if (camera) {
    const SceneObject& o = camera->object();
    // The object's scale is left out, so depths stay in scene units.
    v.view = glm::inverse(glm::translate(glm::mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation()));
  }
  float fx, fy, cx, cy;
  if (intrinsics && intrinsics->size.width > 0 && intrinsics->size.height > 0) {
    const glm::vec2 picture(static_cast<float>(intrinsics->size.width), static_cast<float>(intrinsics->size.height));
    // The larger ratio covers the window: 640x480 on 540x960 gives scale 2, a 1280x960 picture and
    // x offset -370.
    const float scale = std::max(s.x / picture.x, s.y / picture.y);
    const glm::vec2 offset = 0.5f * (s - picture * scale);
    v.picture = {offset.x, offset.y, picture.x * scale, picture.y * scale};
    const cv::Matx33d& k = intrinsics->matrix;
    fx = static_cast<float>(k(0, 0)) * scale;
    fy = static_cast<float>(k(1, 1)) * scale;
    cx = static_cast<float>(k(0, 2)) * scale + offset.x;
    cy = static_cast<float>(k(1, 2)) * scale + offset.y;
  } else {
    const float fov = camera ? camera->verticalFieldOfView : 60.0f;
    fy = fx = 0.5f * s.y / std::tan(0.5f * glm::radians(fov));
    cx = 0.5f * s.x;
    cy = 0.5f * s.y;
  }
  // Taken back from fy, so with intrinsics it is the angle across the window's height, not the
  // whole picture's.
  v.verticalFieldOfView = glm::degrees(2.0f * std::atan(0.5f * s.y / fy));
  v.projection = pinhole(fx, fy, cx, cy, s);
  return v;
}

}  // namespace platform::window
