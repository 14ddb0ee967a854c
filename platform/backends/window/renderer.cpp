/*
 * Draws a scene over the camera picture with OpenGL, and the ImGui data on top. collect walks the
 * scene into a flat list of items, each a mesh number with its instance data, and a list of
 * captions; submit then groups the items by mesh, uploads them beside the UI's vertices and draws
 * picture, meshes and UI in that order. Meshes are numbered as addMesh appends them, the built-in
 * shapes first, and a MeshView keeps its number in drawHandle. submit draws what the last collect
 * left, so collect comes first in a frame.
 */
#include "platform/backends/window/renderer.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/backends/window/gl.hpp"
#include "platform/backends/window/shaders.hpp"
#include "platform/backends/window/window.hpp"
#include "platform/runtime/tracker.hpp"

namespace platform::window {

namespace {

// Differs from -1, which gather takes as not resolved yet: a model that failed to load is not
// tried again every frame.
constexpr int kNothing = -2;  // a MeshView with nothing to draw
constexpr int kSparkleCount = 18;
// The coarse round shapes come after the shapes, in this order; a round
// shape smaller than this many pixels across on the screen is drawn coarse.
constexpr MeshShape kRound[] = {MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Cone};
// Holds only while the constructor adds one mesh per shape in the order of the enum, with Sparkles
// last, and then the shapes of kRound.
constexpr int kFirstCoarse = static_cast<int>(MeshShape::Sparkles) + 1;
constexpr float kCoarseBelow = 64.0f;


// Read from right to left: a point is scaled, then turned, then moved into the parent's space.
glm::mat4 localMatrix(const SceneObject& o) {
  return glm::translate(glm::mat4(1.0f), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
         glm::scale(glm::mat4(1.0f), o.localScale());
}


// Stays in 0 to 1 for negative input too: -0.25 gives 0.75, as floor rounds down.
float fract(float x) { return x - std::floor(x); }

}  // namespace


// The GL objects together with a CPU copy of all vertices and indices. The copy is kept because a
// new mesh makes uploadMeshes send both arrays again as a whole.
struct SceneRenderer::Gpu {
  struct Mesh {
    GLsizei count = 0;
    std::size_t firstIndex = 0;
    GLuint texture = 0;  // the white one when it has none
    bool closed = false;  // a closed surface: its back faces are never seen
    glm::vec3 low{0.0f}, high{0.0f};  // the box about its vertices
  };
  std::vector<Mesh> meshes;
  // Only the first mesh of a model holds its count, the others hold 0: a model of three pieces
  // added at mesh 9 gives 3, 0, 0.
  std::vector<int> pieces;  // per mesh: how many meshes from it make one view's model
  std::vector<Vertex> vertices;  // every mesh's, as on the GPU
  std::vector<std::uint32_t> indices;  // into `vertices`: each mesh's are offset by where its vertices start
  std::vector<GLuint> textures;  // the models' textures, owned
  bool meshesChanged = true;
  GLuint meshVao = 0, meshVbo = 0, meshEbo = 0, white = 0;
  GLuint frame[3] = {};  // the frame buffers, used in turn: instances and UI vertices
  GLsizeiptr frameCapacity[3] = {};
  GLuint frameIndices[3] = {};  // the UI's indices, beside them (WebGL binds no buffer as both)
  GLsizeiptr frameIndexCapacity[3] = {};
  int next = 0;
  GLuint uiVao = 0;
  GLuint meshProgram = 0, pictureProgram = 0, uiProgram = 0, pictureVao = 0;
  GLuint pictureTexture[2] = {};  // written in turn
  int picture = 0;
  GLint uProjection = -1, uLight = -1, uTexture = -1, uRect = -1, uSize = -1, uUiProjection = -1, uUiTexture = -1;
};

namespace {

// Attributes 0 to 3 belong to the vertex. The instance takes 4 to 11: four columns of the
// model-view matrix, three of the normal matrix, and the colour with the glow.
constexpr GLuint kInstanceAttribute = 4;  // the first of the instance attributes
constexpr GLuint kInstanceAttributes = 8;

// Needs the mesh vertex array and its vertex buffer bound: each pointer call records the buffer
// bound at that moment in the vertex array.
void pointMeshAttributes() {
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  const struct {
    GLint size;
    std::size_t offset;
  } attributes[] = {{3, offsetof(Vertex, position)},
                    {3, offsetof(Vertex, normal)},
                    {3, offsetof(Vertex, color)},
                    {2, offsetof(Vertex, uv)}};
  for (GLuint i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, attributes[i].size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(attributes[i].offset));
  }
}

// Leaves the new texture bound, and the callers rely on it to upload the pixels or change the
// wrapping right after.
GLuint makeTexture(GLint filter) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  // Magnification knows no mipmaps, so a mipmap filter falls back to plain linear here.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == GL_NEAREST ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// Rounds up to a multiple of 16: 0 stays 0, 1 and 16 give 16, 17 gives 32.
std::size_t aligned(std::size_t n) { return (n + 15) & ~std::size_t{15}; }

}  // namespace

SceneRenderer::SceneRenderer(std::filesystem::path contentFolder)
    : content_(std::move(contentFolder)), gpu_(std::make_unique<Gpu>()) {
  Gpu& g = *gpu_;
  g.meshProgram = buildProgram(shaders::kMeshVertex, shaders::kMeshFragment);
  g.uProjection = glGetUniformLocation(g.meshProgram, "uProjection");
  g.uLight = glGetUniformLocation(g.meshProgram, "uLight");
  g.uTexture = glGetUniformLocation(g.meshProgram, "uTexture");
  g.pictureProgram = buildProgram(shaders::kPictureVertex, shaders::kPictureFragment);
  g.uRect = glGetUniformLocation(g.pictureProgram, "uRect");
  g.uSize = glGetUniformLocation(g.pictureProgram, "uSize");
  g.uiProgram = buildProgram(shaders::kUiVertex, shaders::kUiFragment);
  g.uUiProjection = glGetUniformLocation(g.uiProgram, "uProjection");
  g.uUiTexture = glGetUniformLocation(g.uiProgram, "uTexture");
  // The samplers all read texture unit 0.
  for (auto [p, u] : {std::pair{g.meshProgram, g.uTexture}, std::pair{g.uiProgram, g.uUiTexture}}) {
    // glUniform1i writes to the program in use, so each program is made current before its sampler
    // is set.
    glUseProgram(p);
    glUniform1i(u, 0);
  }
  glUseProgram(0);
  // Gets no attributes: drawPicture draws its four vertices without a vertex buffer, from the
  // uniforms alone.
  glGenVertexArrays(1, &g.pictureVao);
  for (GLuint& t : g.pictureTexture) t = makeTexture(GL_NEAREST);
  // One white texel for meshes without a texture, so that they go through the same program as the
  // textured ones.
  g.white = makeTexture(GL_NEAREST);
  const unsigned char white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glGenVertexArrays(1, &g.meshVao);
  glGenBuffers(1, &g.meshVbo);
  glGenBuffers(1, &g.meshEbo);
  glGenBuffers(3, g.frame);
  glGenBuffers(3, g.frameIndices);
  glGenVertexArrays(1, &g.uiVao);
  glBindVertexArray(g.meshVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.meshVbo);
  // Unlike the array buffer, the index buffer binding is part of the vertex array, so binding it
  // here once serves the later mesh draws.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.meshEbo);
  pointMeshAttributes();
  for (GLuint i = kInstanceAttribute; i < kInstanceAttribute + kInstanceAttributes; ++i) {
    glEnableVertexAttribArray(i);
    // Steps the attribute once per instance instead of once per vertex. The pointers themselves
    // are set in submit, as they move with every mesh group.
    glVertexAttribDivisor(i, 1);
  }
  glBindVertexArray(0);
  // The shapes first, so a shape's mesh is its number.
  for (MeshShape shape : {MeshShape::None, MeshShape::Box, MeshShape::Sphere, MeshShape::Cylinder, MeshShape::Cone,
                          MeshShape::Sparkles})
    addMesh(makeShape(shape), true);
  for (MeshShape shape : kRound) addMesh(makeShape(shape, true), true);
  items_.reserve(512);
  captions_.reserve(64);
  staging_.reserve(64 * 1024);
}

SceneRenderer::~SceneRenderer() {
  // Runs GL calls, so the context the objects were made in must still be current here.
  Gpu& g = *gpu_;
  glDeleteVertexArrays(1, &g.meshVao);
  glDeleteVertexArrays(1, &g.uiVao);
  glDeleteVertexArrays(1, &g.pictureVao);
  glDeleteBuffers(1, &g.meshVbo);
  glDeleteBuffers(1, &g.meshEbo);
  glDeleteBuffers(3, g.frame);
  glDeleteBuffers(3, g.frameIndices);
  glDeleteProgram(g.meshProgram);
  glDeleteProgram(g.pictureProgram);
  glDeleteProgram(g.uiProgram);
  glDeleteTextures(2, g.pictureTexture);
  glDeleteTextures(1, &g.white);
  if (!g.textures.empty()) glDeleteTextures(static_cast<GLsizei>(g.textures.size()), g.textures.data());
}

// Appends the data as one mesh per piece, numbered in a row, and returns the first number. Only
// the CPU arrays grow here; the textures go to the GPU at once, the vertices and indices at the
// next submit.
int SceneRenderer::addMesh(const MeshData& data, bool closed) {
  Gpu& g = *gpu_;
  const auto baseVertex = static_cast<std::uint32_t>(g.vertices.size());
  const std::size_t baseIndex = g.indices.size();
  g.vertices.insert(g.vertices.end(), data.vertices.begin(), data.vertices.end());
  // Indices are made absolute in the shared vertex array: with 100 vertices already there, index 2
  // becomes 102. The draw calls then need no base vertex.
  for (std::uint32_t i : data.indices) g.indices.push_back(baseVertex + i);
  std::vector<GLuint> textures;
  for (const Texture& t : data.textures) {
    textures.push_back(makeTexture(GL_LINEAR_MIPMAP_LINEAR));
    // Replaces the clamping set by makeTexture, so model coordinates outside 0 to 1 repeat the
    // image.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  g.textures.insert(g.textures.end(), textures.begin(), textures.end());
  std::vector<Piece> pieces = data.pieces;
  // Data without pieces becomes a single piece over all its indices, with -1 for no texture. There
  // is thus at least one mesh to return, even for an empty shape.
  if (pieces.empty()) pieces.push_back({0, static_cast<std::uint32_t>(data.indices.size()), -1});
  const int first = static_cast<int>(g.meshes.size());
  glm::vec3 low(0.0f), high(0.0f);
  for (std::size_t i = 0; i < data.vertices.size(); ++i) {
    const glm::vec3 v = glm::make_vec3(data.vertices[i].position);
    // The first vertex starts the box, or a mesh lying away from the origin would get a box
    // stretched to it. The box spans the whole data and is shared by all its pieces.
    low = i ? glm::min(low, v) : v;
    high = i ? glm::max(high, v) : v;
  }
  for (const Piece& p : pieces) {
    Gpu::Mesh m;
    m.low = low;
    m.high = high;
    m.firstIndex = baseIndex + p.firstIndex;
    m.count = static_cast<GLsizei>(p.count);
    // A piece's texture number counts within this data's own textures, not within all those of the
    // renderer.
    m.texture = p.texture >= 0 ? textures.at(static_cast<std::size_t>(p.texture)) : g.white;
    m.closed = closed;
    g.meshes.push_back(m);
    g.pieces.push_back(0);
  }
  g.pieces[static_cast<std::size_t>(first)] = static_cast<int>(pieces.size());
  g.meshesChanged = true;
  return first;
}

void SceneRenderer::uploadMeshes() {
  Gpu& g = *gpu_;
  glBindBuffer(GL_ARRAY_BUFFER, g.meshVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(Vertex)), g.vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.meshEbo);  // no VAO bound: the mesh VAO keeps its own binding
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(std::uint32_t)),
               g.indices.data(), GL_STATIC_DRAW);
  g.meshesChanged = false;
}

// Turns a view into a mesh number, loading a model file once and finding it in models_ afterwards.
// With strict set an AssetError goes on to the caller; without it the error is logged and kNothing
// is remembered, so the log gets one line and not one per frame.
int SceneRenderer::resolve(MeshView& mv, Engine& engine, bool strict) {
  if (!mv.hasModelFile()) return mv.shape == MeshShape::None ? kNothing : static_cast<int>(mv.shape);
  if (auto it = models_.find(mv.mesh); it != models_.end()) return it->second;
  try {
    // Models are added as not closed, so their back faces are drawn: a file may hold open surfaces
    // that are seen from both sides.
    const int mesh = addMesh(loadModel(content_, mv.mesh), false);
    models_.emplace(mv.mesh, mesh);
    return mesh;
  } catch (const AssetError& e) {
    if (strict) throw;
    engine.log().error(fmt::format("'{}': {}", mv.object().path(), e.what()));
    models_.emplace(mv.mesh, kNothing);
    return kNothing;
  }
}

// Loads every model of the scene ahead of drawing, and lets the first AssetError out. Inactive
// objects are visited too, unlike in gather, so showing one later does not stop a frame to load
// its file.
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

// Takes 8-bit BGR pictures; with anything else the picture is switched off until a fitting one
// comes. The bytes are uploaded as they are, one channel per texel, so a picture 640 pixels wide
// fills a texture 1920 texels wide and needs no conversion on the CPU.
void SceneRenderer::setPicture(const cv::Mat& bgr) {
  picture_ = !bgr.empty() && bgr.type() == CV_8UC3;
  if (!picture_) return;
  Gpu& g = *gpu_;
  // The other texture than the one the last frame may still be reading.
  const bool resized = bgr.size() != pictureSize_;
  if (!resized) g.picture ^= 1;
  glBindTexture(GL_TEXTURE_2D, g.pictureTexture[g.picture]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The row length is counted in texels, here one byte each, so the matrix's step in bytes fits
  // directly, also when its rows are padded or it is a cut-out of a larger one.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bgr.step[0]));
  if (resized) {
    pictureSize_ = bgr.size();
    // Both textures get the new size, so that after the next flip the partial update finds storage
    // that fits.
    for (GLuint t : g.pictureTexture) {
      glBindTexture(GL_TEXTURE_2D, t);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 3 * bgr.cols, bgr.rows, 0, GL_RED, GL_UNSIGNED_BYTE, bgr.data);
    }
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3 * bgr.cols, bgr.rows, GL_RED, GL_UNSIGNED_BYTE, bgr.data);
  }
  // This is global GL state: left set, the uploads in addMesh would read their rows with the
  // picture's stride.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void SceneRenderer::add(int mesh, const glm::mat4& modelView, const glm::vec3& color, float glow) {
  Item& item = items_.emplace_back();
  item.mesh = mesh;
  Instance& in = item.instance;
  std::memcpy(in.modelView, glm::value_ptr(modelView), sizeof in.modelView);
  // The inverse transpose keeps normals upright under uneven scaling: a scale of (2, 1, 1) turns
  // into (0.5, 1, 1) for them, while the plain matrix would tilt them.
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(modelView)));
  std::memcpy(in.normal, glm::value_ptr(normal), sizeof in.normal);
  in.color[0] = color.r;
  in.color[1] = color.g;
  in.color[2] = color.b;
  in.color[3] = glow;
}

// Walks the subtree depth first, handing the world matrix down. An inactive object ends its whole
// branch, so the items from firstItem to the end of the list are what this object and its children
// draw.
void SceneRenderer::gather(SceneObject& o, const glm::mat4& parent, Engine& engine, const View& view) {
  if (!o.activeSelf()) return;
  const glm::mat4 world = parent * localMatrix(o);
  const std::size_t firstItem = items_.size();
  MeshView* labelled = nullptr;
  for (const auto& c : o.components()) {
    Component* comp = c.get();
    if (auto* anchor = dynamic_cast<PageAnchor*>(comp)) {
      // Leaves the object at once: its later components, its children and its caption are skipped
      // while the anchor's content is not drawn.
      if (!anchor->contentDrawn()) return;
    } else if (auto* mv = dynamic_cast<MeshView*>(comp)) {
      // Views that prepare has not seen, such as those of objects made while playing, are resolved
      // when first drawn, with errors logged and not thrown.
      if (mv->drawHandle == -1) mv->drawHandle = resolve(*mv, engine, false);
      const int mesh = mv->drawHandle;
      // Also filters out kNothing, which is negative.
      if (mesh >= 0 && mesh < static_cast<int>(gpu_->meshes.size())) {
        // Instances are stored in camera space, so the mesh program needs only the projection as a
        // matrix uniform.
        const glm::mat4 modelView = viewMatrix_ * world;
        if (mv->shape == MeshShape::Sparkles && !mv->hasModelFile()) {
          // Specks rising and turning about the object, each on its own
          // cycle of the game clock, shrinking as they rise.
          for (int i = 0; i < kSparkleCount; ++i) {
            const float k = static_cast<float>(i);
            // A speck's cycle lasts 1 / 0.6, about 1.67 seconds, and the step of 0.618 spreads the
            // starts evenly. Speck 1 at time 1 has 0.6 + 0.618 = 1.218, so rise is 0.218 and its
            // height -0.282.
            const float rise = fract(0.6f * time_ + 0.618f * k);
            const float angle = 2.4f * k + 1.3f * time_;
            // Depends on the speck alone and not on the time, so each keeps its own circle,
            // between 0.25 and 0.5 from the axis.
            const float radius = 0.25f + 0.25f * fract(0.37f * k);
            const glm::vec3 at(radius * std::cos(angle), rise - 0.5f, radius * std::sin(angle));
            // Shrinks from 0.048 at the bottom to 0.008 at the top, which makes the jump back to
            // the bottom less visible.
            const float speck = 0.04f * (1.0f - rise) + 0.008f;
            const glm::mat4 m = glm::scale(glm::translate(modelView, at), glm::vec3(speck));
            add(mesh, glm::rotate(m, angle, glm::vec3(0.3f, 1.0f, 0.2f)), mv->color, 0.8f);
          }
        } else if (mesh == static_cast<int>(MeshShape::Sphere) || mesh == static_cast<int>(MeshShape::Cylinder) ||
                   mesh == static_cast<int>(MeshShape::Cone)) {
          // Its size across on the screen: the longest axis over the depth.
          const float across = std::max({glm::length(glm::vec3(modelView[0])), glm::length(glm::vec3(modelView[1])),
                                         glm::length(glm::vec3(modelView[2]))});
          const float depth = modelView[3].z;
          // The comparison is multiplied by the depth instead of divided, and an origin at or
          // behind the camera keeps the fine mesh. With across 0.1, 800 pixels per unit and depth
          // 2, 80 is below 128: the shape is 40 pixels wide and drawn coarse.
          const bool small = depth > 0.0f && across * pixelsPerUnit_ < kCoarseBelow * depth;
          add(small ? kFirstCoarse + (mesh - static_cast<int>(MeshShape::Sphere)) : mesh, modelView, mv->color, 0.0f);
        } else {
          const int pieces = gpu_->pieces[static_cast<std::size_t>(mesh)];
          // The pieces of a model have consecutive numbers, so counting up from the first reaches
          // them all.
          for (int p = 0; p < pieces; ++p) add(mesh + p, modelView, mv->color, 0.0f);
        }
      }
      // With several labelled views on one object the last one wins; there is one caption per
      // object.
      if (!mv->label.empty()) labelled = mv;
    }
  }
  for (SceneObject* child : o.children()) gather(*child, world, engine, view);
  // Comes after the children, whose items must already be in the list for the caption to go below
  // them.
  if (labelled) caption(*labelled, world, firstItem, view);
}

// The label of a view under what it and its children draw: at the lowest
// point on the screen of the boxes about their instances' meshes, under the
// object's origin.
void SceneRenderer::caption(MeshView& mv, const glm::mat4& world, std::size_t firstItem, const View& view) {
  glm::vec2 pixel;
  if (!view.project(glm::vec3(world[3]), pixel)) return;
  float lowest = pixel.y;
  const glm::mat4& projection = view.projection;
  for (std::size_t i = firstItem; i < items_.size(); ++i) {
    const glm::mat4 modelView = glm::make_mat4(items_[i].instance.modelView);
    const Gpu::Mesh& mesh = gpu_->meshes[static_cast<std::size_t>(items_[i].mesh)];
    for (int corner = 0; corner < 8; ++corner) {
      // The three low bits of the number pick low or high per axis: corner 5, binary 101, is high
      // x, low y, high z.
      const glm::vec4 local((corner & 1) ? mesh.high.x : mesh.low.x, (corner & 2) ? mesh.high.y : mesh.low.y,
                            (corner & 4) ? mesh.high.z : mesh.low.z, 1.0f);
      const glm::vec4 clip = projection * (modelView * local);
      // Corners nearer than the near plane are left out, as dividing by a w near or below zero
      // would throw them across the screen. Window rows grow downward, so the lowest point has the
      // greatest y: -0.5 after the division, in a view 600 high at origin 0, gives 450.
      if (clip.w > View::kNear)
        lowest = std::max(lowest, (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(view.size.y) +
                                      static_cast<float>(view.origin.y));
    }
  }
  // Holds the address of the label, not its text, so a caption is good only while the view lives;
  // collect starts the list afresh.
  captions_.push_back({{pixel.x, lowest}, &mv.label});
}

void SceneRenderer::collect(Engine& engine, const View& view) {
  items_.clear();
  captions_.clear();
  time_ = static_cast<float>(engine.time());
  viewMatrix_ = view.view;
  // Half the view's height times the projection's y scale: 1.5 at 720 pixels gives 540 pixels for
  // one unit at depth 1.
  pixelsPerUnit_ = 0.5f * view.projection[1][1] * static_cast<float>(view.size.y);  // the focal length in pixels
  for (SceneObject* root : engine.roots()) gather(*root, glm::mat4(1.0f), engine, view);
}

void SceneRenderer::drawPicture(const View& view) {
  const glm::vec2 s(view.size);
  const glm::vec4 r = view.picture;
  // Pixels (top left origin) to clip space.
  const float x0 = 2.0f * r.x / s.x - 1.0f, x1 = 2.0f * (r.x + r.z) / s.x - 1.0f;
  // The y axis flips: y0 is the bottom edge. A picture from row 0 to 600 in a view 600 high gives
  // -1 and 1.
  const float y0 = 1.0f - 2.0f * (r.y + r.w) / s.y, y1 = 1.0f - 2.0f * r.y / s.y;
  const Gpu& g = *gpu_;
  glUseProgram(g.pictureProgram);
  glUniform4f(g.uRect, x0, y0, x1, y1);
  glUniform2i(g.uSize, pictureSize_.width, pictureSize_.height);
  glBindTexture(GL_TEXTURE_2D, g.pictureTexture[g.picture]);
  glBindVertexArray(g.pictureVao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++drawCount_;
}

void SceneRenderer::submit(const View& view, const ImDrawData* ui) {
  Gpu& g = *gpu_;
  if (g.meshesChanged) uploadMeshes();

  // The frame's buffer: the instances grouped by mesh, then the UI's
  // vertices and indices.
  const std::size_t meshes = g.meshes.size();
  // Each count goes one place above its mesh, so the running sum leaves starts, with each group's
  // end at the next entry. Items of meshes 1, 1 and 3 out of four give 0, 0, 2, 0, 1 and then 0,
  // 0, 2, 2, 3: mesh 1 has places 0 and 1, mesh 3 has place 2.
  groupStart_.assign(meshes + 1, 0);
  for (const Item& item : items_) ++groupStart_[static_cast<std::size_t>(item.mesh) + 1];
  for (std::size_t m = 0; m < meshes; ++m) groupStart_[m + 1] += groupStart_[m];
  const std::size_t uiVertices = aligned(items_.size() * sizeof(Instance));
  std::size_t uiIndices = uiVertices, end = uiVertices;
  if (ui) {
    uiIndices = aligned(uiVertices + static_cast<std::size_t>(ui->TotalVtxCount) * sizeof(ImDrawVert));
    end = uiIndices + static_cast<std::size_t>(ui->TotalIdxCount) * sizeof(ImDrawIdx);
  }
  staging_.resize(end);
  {
    // Counting sort: each item to the next place of its mesh's group.
    auto* instances = reinterpret_cast<Instance*>(staging_.data());
    for (const Item& item : items_) instances[groupStart_[static_cast<std::size_t>(item.mesh)]++] = item.instance;
    // Placing the items pushed each start to its group's end, which is the next group's start.
    // Moving all entries up by one restores the starts: 0, 2, 2, 3, 3 becomes 0, 0, 2, 2, 3 again.
    for (std::size_t m = meshes; m > 0; --m) groupStart_[m] = groupStart_[m - 1];
    groupStart_[0] = 0;
  }
  if (ui) {
    std::size_t v = uiVertices, i = uiIndices;
    for (int n = 0; n < ui->CmdListsCount; ++n) {
      const ImDrawList& list = *ui->CmdLists[n];
      const std::size_t vb = static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert);
      const std::size_t ib = static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx);
      // An empty list may have a null data pointer, which memcpy must not be given even for zero
      // bytes.
      if (vb) std::memcpy(staging_.data() + v, list.VtxBuffer.Data, vb);
      if (ib) std::memcpy(staging_.data() + i, list.IdxBuffer.Data, ib);
      v += vb;
      i += ib;
    }
  }
  // Three buffers in turn keep this write away from those the GPU may still be reading for the
  // frames before, which could make the driver wait.
  const int slot = g.next;
  g.next = (g.next + 1) % 3;
  glBindBuffer(GL_ARRAY_BUFFER, g.frame[slot]);
  if (static_cast<GLsizeiptr>(end) > g.frameCapacity[slot]) {
    // Doubled, so a slowly growing frame does not reallocate each time: 100000 bytes needed give
    // room for 200000.
    g.frameCapacity[slot] = static_cast<GLsizeiptr>(std::max<std::size_t>(2 * end, 64 * 1024));
    glBufferData(GL_ARRAY_BUFFER, g.frameCapacity[slot], nullptr, GL_STREAM_DRAW);
  }
  // Stops before the UI's indices, which go into a buffer of their own below. Without a UI this is
  // just the instances.
  if (uiIndices) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(uiIndices), staging_.data());
  if (end > uiIndices) {
    // Bound to the UI's vertex array, whose index buffer it is.
    glBindVertexArray(g.uiVao);
    // Repeated every frame, as the slot changes. The vertex array must be bound first, or the
    // binding would not be recorded in it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.frameIndices[slot]);
    const auto bytes = static_cast<GLsizeiptr>(end - uiIndices);
    if (bytes > g.frameIndexCapacity[slot]) {
      g.frameIndexCapacity[slot] = std::max<GLsizeiptr>(2 * bytes, 16 * 1024);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, g.frameIndexCapacity[slot], nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, staging_.data() + uiIndices);
    glBindVertexArray(0);
  }

  drawCount_ = 0;
  instanceCount_ = items_.size();
  // A letterboxed view: black bars about it, the scene drawn inside.
  const glm::ivec2 whole = glm::max(view.windowSize, view.origin + view.size);
  // In a window 800 high, a view 500 high starting at row 100 leaves 200 rows below it.
  const GLint bottom = whole.y - view.origin.y - view.size.y;  // GL counts rows from the bottom
  // Clearing obeys the scissor, so a leftover rectangle would keep parts of the bars from being
  // cleared.
  glDisable(GL_SCISSOR_TEST);
  if (whole != view.size) {
    glViewport(0, 0, whole.x, whole.y);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glViewport(view.origin.x, bottom, view.size.x, view.size.y);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glClearColor(kBackdrop[0], kBackdrop[1], kBackdrop[2], 1.0f);
  // glClear ignores the viewport; without the scissor the backdrop would cover the black bars.
  glEnable(GL_SCISSOR_TEST);
  glScissor(view.origin.x, bottom, view.size.x, view.size.y);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  glActiveTexture(GL_TEXTURE0);
  // Drawn with the depth test off, so it leaves the cleared depth alone and all meshes land in
  // front of it.
  if (picture_ && view.picture.z > 0.0f) drawPicture(view);

  if (!items_.empty()) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    // Clockwise triangles count as front faces, against GL's default. The closed shapes must be
    // wound to match, or culling would remove the side that is seen.
    glFrontFace(GL_CW);
    glUseProgram(g.meshProgram);
    glUniformMatrix4fv(g.uProjection, 1, GL_FALSE, glm::value_ptr(view.projection));
    // One light, above and to the left of the camera, in camera axes.
    const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.8f, -0.45f));
    glUniform3fv(g.uLight, 1, glm::value_ptr(light));
    glBindVertexArray(g.meshVao);
    // The instance pointers set below take the buffer bound here, while attributes 0 to 3 keep the
    // mesh buffer they were recorded with.
    glBindBuffer(GL_ARRAY_BUFFER, g.frame[slot]);
    GLuint texture = 0;
    bool culling = false;
    for (std::size_t m = 0; m < meshes; ++m) {
      const auto count = static_cast<GLsizei>(groupStart_[m + 1] - groupStart_[m]);
      if (count == 0) continue;
      const Gpu::Mesh& mesh = g.meshes[m];
      // An instanced draw starts at instance 0, so the pointers are moved to the group's first
      // byte instead.
      const auto at = static_cast<std::size_t>(groupStart_[m]) * sizeof(Instance);
      const auto stride = static_cast<GLsizei>(sizeof(Instance));
      for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(kInstanceAttribute + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(at + offsetof(Instance, modelView) + 16 * c));
      for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(kInstanceAttribute + 4 + c, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(at + offsetof(Instance, normal) + 12 * c));
      glVertexAttribPointer(kInstanceAttribute + 7, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(at + offsetof(Instance, color)));
      // The name 0 stands for nothing bound by this loop yet, so the first mesh binds its texture
      // even after drawPicture has bound another.
      if (mesh.texture != texture) glBindTexture(GL_TEXTURE_2D, texture = mesh.texture);
      if (mesh.closed != culling) (culling = mesh.closed) ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
      glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT,
                              reinterpret_cast<void*>(mesh.firstIndex * sizeof(std::uint32_t)), count);
      ++drawCount_;
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
  }
  if (ui && ui->TotalIdxCount > 0) {
    glBindVertexArray(g.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.frame[slot]);
    drawUi(*ui, uiVertices);
  }
  glBindVertexArray(0);
}

// Draws the command lists in the order submit copied them, from the vertices at vertexOffset in
// the bound buffer and the indices of the bound vertex array.
void SceneRenderer::drawUi(const ImDrawData& ui, std::size_t vertexOffset) {
  const Gpu& g = *gpu_;
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  // A command's first vertex is where the attributes point (no base-vertex
  // draws in OpenGL ES 3.0); they move once per draw list, or when a list's
  // vertex offset does.
  std::size_t pointedAt = ~std::size_t{0};
  auto pointAt = [&](std::size_t vertex) {
    if (vertex == pointedAt) return;
    pointedAt = vertex;
    const std::size_t at = vertexOffset + vertex * sizeof(ImDrawVert);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(at + offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(at + offsetof(ImDrawVert, uv)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(at + offsetof(ImDrawVert, col)));
  };
  const float fbWidth = ui.DisplaySize.x * ui.FramebufferScale.x, fbHeight = ui.DisplaySize.y * ui.FramebufferScale.y;
  if (fbWidth <= 0.0f || fbHeight <= 0.0f) return;
  // The UI spans the whole window, bars included, and not just the letterboxed view.
  glViewport(0, 0, static_cast<GLsizei>(fbWidth), static_cast<GLsizei>(fbHeight));
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha is blended apart from colour so that an opaque target stays opaque: a + 1 * (1 - a) is
  // 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  glUseProgram(g.uiProgram);
  const float l = ui.DisplayPos.x, r = ui.DisplayPos.x + ui.DisplaySize.x;
  const float t = ui.DisplayPos.y, b = ui.DisplayPos.y + ui.DisplaySize.y;
  // Column by column: the left and right edges go to -1 and 1, the top and bottom to 1 and -1, as
  // ImGui's y grows downward.
  const float ortho[16] = {2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1, 0,
                           (r + l) / (l - r), (t + b) / (b - t), 0, 1};
  glUniformMatrix4fv(g.uUiProjection, 1, GL_FALSE, ortho);
  constexpr GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  GLuint texture = 0;
  // Equal to no rectangle that is drawn, as empty ones are skipped, so the first command sets the
  // scissor.
  ImVec4 scissor(-1, -1, -1, -1);
  std::size_t baseVertex = 0, baseIndex = 0;
  for (int n = 0; n < ui.CmdListsCount; ++n) {
    const ImDrawList& list = *ui.CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) {
        // The reset request is passed over without a call: it is a marker and not a function to
        // run.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(&list, &cmd);
        continue;
      }
      // From ImGui's units to framebuffer pixels: with the display at 0 and a scale of 2, 10 to
      // 110 becomes 20 to 220.
      const ImVec4 clip((cmd.ClipRect.x - l) * ui.FramebufferScale.x, (cmd.ClipRect.y - t) * ui.FramebufferScale.y,
                        (cmd.ClipRect.z - l) * ui.FramebufferScale.x, (cmd.ClipRect.w - t) * ui.FramebufferScale.y);
      // Rectangles that are empty or start past the right or bottom edge are skipped; glScissor
      // takes no negative size.
      if (clip.x >= fbWidth || clip.y >= fbHeight || clip.z <= clip.x || clip.w <= clip.y) continue;
      if (clip.x != scissor.x || clip.y != scissor.y || clip.z != scissor.z || clip.w != scissor.w) {
        scissor = clip;
        // Rows are counted from the bottom here: a rectangle ending at 150 in a framebuffer 600
        // high starts at 450.
        glScissor(static_cast<GLint>(clip.x), static_cast<GLint>(fbHeight - clip.w), static_cast<GLsizei>(clip.z - clip.x),
                  static_cast<GLsizei>(clip.w - clip.y));
      }
      const auto id = static_cast<GLuint>(reinterpret_cast<std::intptr_t>(cmd.GetTexID()));
      if (id != texture) glBindTexture(GL_TEXTURE_2D, texture = id);
      pointAt(baseVertex + cmd.VtxOffset);
      // The offset is in bytes: 600 indices of earlier lists, an offset of 30 and 2-byte indices
      // give 1260.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), indexType,
                     reinterpret_cast<void*>((baseIndex + cmd.IdxOffset) * sizeof(ImDrawIdx)));
      ++drawCount_;
    }
    // Advanced by the lists' full sizes, just as submit packed them, whatever their commands drew
    // or skipped.
    baseVertex += static_cast<std::size_t>(list.VtxBuffer.Size);
    baseIndex += static_cast<std::size_t>(list.IdxBuffer.Size);
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
}

}  // namespace platform::window
