#include "platform/backends/window/renderer.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/backends/window/window.hpp"
#include "platform/runtime/tracker.hpp"

namespace platform::window {

namespace {

constexpr float kNear = 0.01f;
constexpr float kFar = 100.0f;
constexpr int kNothing = -2;  // a MeshView with nothing to draw
constexpr int kSparkleCount = 18;

const char* const kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
uniform mat4 uMvp;
uniform mat4 uModelView;
uniform mat3 uNormal;
out vec3 vNormal;
out vec3 vColor;
out vec3 vPosition;
void main() {
  gl_Position = uMvp * vec4(aPosition, 1.0);
  vPosition = (uModelView * vec4(aPosition, 1.0)).xyz;
  vNormal = uNormal * aNormal;
  vColor = aColor;
}
)";

const char* const kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vColor;
in vec3 vPosition;
uniform vec3 uColor;
uniform vec3 uLight;
uniform float uGlow;
out vec4 fragColor;
void main() {
  // Lit on the side the camera sees, so open surfaces light from both sides.
  vec3 n = normalize(vNormal);
  if (dot(n, vPosition) > 0.0) n = -n;
  float lit = max(dot(n, uLight), 0.0);
  vec3 base = uColor * vColor;
  fragColor = vec4(mix(base * (0.45 + 0.6 * lit), base, uGlow), 1.0);
}
)";

const char* const kPictureVertex = R"(#version 330 core
uniform vec4 uRect;  // clip space: x0, y0, x1, y1
out vec2 vUv;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  vUv = vec2(corner.x, 1.0 - corner.y);
  gl_Position = vec4(mix(uRect.xy, uRect.zw, corner), 0.0, 1.0);
}
)";

const char* const kPictureFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uPicture, vUv).rgb, 1.0); }
)";

GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw WindowError(fmt::format("the OpenGL driver cannot build a shader: {}", log));
  }
  return s;
}

GLuint program(const char* vertex, const char* fragment) {
  GLuint p = glCreateProgram();
  const GLuint v = compile(GL_VERTEX_SHADER, vertex), f = compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) throw WindowError("the OpenGL driver cannot link a shader program");
  return p;
}

glm::mat4 localMatrix(const SceneObject& o) {
  return glm::translate(glm::mat4(1.0f), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
         glm::scale(glm::mat4(1.0f), o.localScale());
}

// A pinhole camera's projection into GL clip space, for camera axes x right,
// y up, z forward and pixels measured from the top left.
glm::mat4 pinhole(float fx, float fy, float cx, float cy, glm::vec2 size) {
  glm::mat4 p(0.0f);
  p[0][0] = 2.0f * fx / size.x;
  p[2][0] = 2.0f * cx / size.x - 1.0f;
  p[1][1] = 2.0f * fy / size.y;
  p[2][1] = 1.0f - 2.0f * cy / size.y;
  p[2][2] = (kFar + kNear) / (kFar - kNear);
  p[3][2] = -2.0f * kFar * kNear / (kFar - kNear);
  p[2][3] = 1.0f;
  return p;
}

float fract(float x) { return x - std::floor(x); }

}  // namespace

bool View::project(const glm::vec3& world, glm::vec2& pixel) const {
  const glm::vec4 clip = projection * view * glm::vec4(world, 1.0f);
  if (clip.w <= kNear) return false;
  pixel = {(clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(size.x),
           (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(size.y)};
  return true;
}

View makeView(Engine& engine, glm::ivec2 size, const vision::Intrinsics* intrinsics) {
  View v;
  v.size = glm::max(size, glm::ivec2(1));
  const glm::vec2 s(v.size);
  const ViewCamera* camera = ViewCamera::main(engine);
  if (camera) {
    const SceneObject& o = camera->object();
    v.view = glm::inverse(glm::translate(glm::mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation()));
  }
  float fx, fy, cx, cy;
  if (intrinsics && intrinsics->size.width > 0 && intrinsics->size.height > 0) {
    const glm::vec2 picture(static_cast<float>(intrinsics->size.width), static_cast<float>(intrinsics->size.height));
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
  v.verticalFieldOfView = glm::degrees(2.0f * std::atan(0.5f * s.y / fy));
  v.projection = pinhole(fx, fy, cx, cy, s);
  return v;
}

struct SceneRenderer::Gpu {
  struct Mesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
  };
  std::vector<Mesh> meshes;
  GLuint meshProgram = 0, pictureProgram = 0, pictureVao = 0, pictureTexture = 0;
  GLint uMvp = -1, uModelView = -1, uNormal = -1, uColor = -1, uLight = -1, uGlow = -1, uRect = -1;
};

SceneRenderer::SceneRenderer(std::filesystem::path contentFolder)
    : content_(std::move(contentFolder)), gpu_(std::make_unique<Gpu>()) {
  Gpu& g = *gpu_;
  g.meshProgram = program(kMeshVertex, kMeshFragment);
  g.uMvp = glGetUniformLocation(g.meshProgram, "uMvp");
  g.uNormal = glGetUniformLocation(g.meshProgram, "uNormal");
  g.uModelView = glGetUniformLocation(g.meshProgram, "uModelView");
  g.uColor = glGetUniformLocation(g.meshProgram, "uColor");
  g.uLight = glGetUniformLocation(g.meshProgram, "uLight");
  g.uGlow = glGetUniformLocation(g.meshProgram, "uGlow");
  g.pictureProgram = program(kPictureVertex, kPictureFragment);
  g.uRect = glGetUniformLocation(g.pictureProgram, "uRect");
  glGenVertexArrays(1, &g.pictureVao);
  glGenTextures(1, &g.pictureTexture);
  glBindTexture(GL_TEXTURE_2D, g.pictureTexture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The shapes first, so a shape's mesh is its number.
  for (MeshShape shape : {MeshShape::None, MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Cone,
                          MeshShape::Sparkles})
    addMesh(makeShape(shape));
  items_.reserve(256);
  captions_.reserve(64);
}

SceneRenderer::~SceneRenderer() {
  Gpu& g = *gpu_;
  for (Gpu::Mesh& m : g.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  glDeleteProgram(g.meshProgram);
  glDeleteProgram(g.pictureProgram);
  glDeleteVertexArrays(1, &g.pictureVao);
  glDeleteTextures(1, &g.pictureTexture);
}

int SceneRenderer::addMesh(const MeshData& data) {
  Gpu::Mesh m;
  m.count = static_cast<GLsizei>(data.indices.size());
  glGenVertexArrays(1, &m.vao);
  glBindVertexArray(m.vao);
  glGenBuffers(1, &m.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)), data.vertices.data(),
               GL_STATIC_DRAW);
  glGenBuffers(1, &m.ebo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
  glBindVertexArray(0);
  gpu_->meshes.push_back(m);
  return static_cast<int>(gpu_->meshes.size()) - 1;
}

int SceneRenderer::resolve(MeshView& mv, Engine& engine, bool strict) {
  if (!mv.hasModelFile()) return mv.shape == MeshShape::None ? kNothing : static_cast<int>(mv.shape);
  if (auto it = models_.find(mv.mesh); it != models_.end()) return it->second;
  try {
    const int mesh = addMesh(loadModel(content_ / mv.mesh));
    models_.emplace(mv.mesh, mesh);
    return mesh;
  } catch (const AssetError& e) {
    if (strict) throw;
    engine.log().error(fmt::format("'{}': {}", mv.object().path(), e.what()));
    models_.emplace(mv.mesh, kNothing);
    return kNothing;
  }
}

void SceneRenderer::prepare(Engine& engine) {
  std::vector<SceneObject*> stack(engine.roots().begin(), engine.roots().end());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    for (const auto& c : o->components())
      if (auto* mv = dynamic_cast<MeshView*>(c.get())) mv->drawHandle = resolve(*mv, engine, true);
    stack.insert(stack.end(), o->children().begin(), o->children().end());
  }
}

void SceneRenderer::setPicture(const cv::Mat& bgr) {
  picture_ = !bgr.empty() && bgr.type() == CV_8UC3;
  if (!picture_) return;
  glBindTexture(GL_TEXTURE_2D, gpu_->pictureTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bgr.step / 3));
  if (bgr.size() != pictureSize_) {
    pictureSize_ = bgr.size();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, bgr.cols, bgr.rows, 0, GL_BGR, GL_UNSIGNED_BYTE, bgr.data);
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bgr.cols, bgr.rows, GL_BGR, GL_UNSIGNED_BYTE, bgr.data);
  }
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void SceneRenderer::collect(SceneObject& o, const glm::mat4& parent, Engine& engine, const View& view) {
  if (!o.activeSelf()) return;
  const glm::mat4 world = parent * localMatrix(o);
  for (const auto& c : o.components()) {
    Component* comp = c.get();
    if (auto* anchor = dynamic_cast<PageAnchor*>(comp)) {
      if (!anchor->contentDrawn()) return;
    } else if (auto* mv = dynamic_cast<MeshView*>(comp)) {
      if (mv->drawHandle == -1) mv->drawHandle = resolve(*mv, engine, false);
      const int mesh = mv->drawHandle;
      if (mesh >= 0 && mesh < static_cast<int>(gpu_->meshes.size()))
        items_.push_back({mesh, mv->shape == MeshShape::Sparkles, world, mv->color});
      if (!mv->label.empty()) {
        glm::vec2 pixel;
        if (view.project(glm::vec3(world[3]), pixel))
          captions_.push_back({pixel, &mv->label});
      }
    }
  }
  for (SceneObject* child : o.children()) collect(*child, world, engine, view);
}

void SceneRenderer::drawPicture(const View& view) {
  const glm::vec2 s(view.size);
  const glm::vec4 r = view.picture;
  // Pixels (top left origin) to clip space.
  const float x0 = 2.0f * r.x / s.x - 1.0f, x1 = 2.0f * (r.x + r.z) / s.x - 1.0f;
  const float y0 = 1.0f - 2.0f * (r.y + r.w) / s.y, y1 = 1.0f - 2.0f * r.y / s.y;
  glUseProgram(gpu_->pictureProgram);
  glUniform4f(gpu_->uRect, x0, y0, x1, y1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gpu_->pictureTexture);
  glBindVertexArray(gpu_->pictureVao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void SceneRenderer::draw(Engine& engine, const View& view) {
  items_.clear();
  captions_.clear();
  time_ = static_cast<float>(engine.time());
  for (SceneObject* root : engine.roots()) collect(*root, glm::mat4(1.0f), engine, view);

  glViewport(0, 0, view.size.x, view.size.y);
  glClearColor(kBackdrop[0], kBackdrop[1], kBackdrop[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  if (picture_ && view.picture.z > 0.0f) drawPicture(view);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  const Gpu& g = *gpu_;
  glUseProgram(g.meshProgram);
  // One light, above and to the left of the camera, in camera axes.
  const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.8f, -0.45f));
  glUniform3fv(g.uLight, 1, glm::value_ptr(light));
  const glm::mat4 viewProjection = view.projection * view.view;
  drawCount_ = 0;
  auto submit = [&](int mesh, const glm::mat4& model, const glm::vec3& color, float glow) {
    const glm::mat4 mvp = viewProjection * model;
    const glm::mat4 modelView = view.view * model;
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(modelView)));
    glUniformMatrix4fv(g.uMvp, 1, GL_FALSE, glm::value_ptr(mvp));
    glUniformMatrix4fv(g.uModelView, 1, GL_FALSE, glm::value_ptr(modelView));
    glUniformMatrix3fv(g.uNormal, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform3fv(g.uColor, 1, glm::value_ptr(color));
    glUniform1f(g.uGlow, glow);
    const Gpu::Mesh& m = g.meshes[static_cast<std::size_t>(mesh)];
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    ++drawCount_;
  };
  for (const Item& item : items_) {
    if (!item.sparkles) {
      submit(item.mesh, item.model, item.color, 0.0f);
      continue;
    }
    // Sparkles: specks rising and turning about the object, each on its own
    // cycle of the game clock, shrinking as they rise.
    for (int i = 0; i < kSparkleCount; ++i) {
      const float k = static_cast<float>(i);
      const float rise = fract(0.6f * time_ + 0.618f * k);
      const float angle = 2.4f * k + 1.3f * time_;
      const float radius = 0.25f + 0.25f * fract(0.37f * k);
      const glm::vec3 at(radius * std::cos(angle), rise - 0.5f, radius * std::sin(angle));
      const float speck = 0.04f * (1.0f - rise) + 0.008f;
      const glm::mat4 model = glm::scale(glm::translate(item.model, at), glm::vec3(speck));
      submit(item.mesh, glm::rotate(model, angle, glm::vec3(0.3f, 1.0f, 0.2f)), item.color, 0.8f);
    }
  }
  glBindVertexArray(0);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace platform::window
