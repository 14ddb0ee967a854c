/*
 * Builds triangle meshes in the MeshData layout from two sources: shapes computed by box, sphere
 * and lathe and picked in makeShape, and glTF files read by loadModel. For a file, the bytes are
 * checked and parsed by tinygltf first; a GltfReader then walks the nodes from the roots,
 * multiplying transforms on the way down, and primitive appends each triangle list to one shared
 * `out`. Indices count from the start of that shared vertex list, so each builder notes the list's
 * size before it adds vertices. Problems found in a file leave as AssetError.
 */
#include "platform/backends/window/meshes.hpp"
#include "platform/backends/window/model_file_reader.hpp"
#include "platform/core/model_file.hpp"

#include <fmt/format.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <glm/gtc/type_ptr.hpp>

namespace platform::window {

namespace {

constexpr float kPi = 3.14159265358979f;

void push(MeshData& m, glm::vec3 p, glm::vec3 n) {
  m.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f}});
}

// `u` and `v` are half edges, and u x v must point outwards, because it sets both the normal and
// the turn of the two triangles. With centre (0, 0, 0.5), u (0.5, 0, 0) and v (0, 0.5, 0), the
// corners run counter-clockwise from (-0.5, -0.5, 0.5) and the normal is (0, 0, 1).
void quad(MeshData& m, glm::vec3 centre, glm::vec3 u, glm::vec3 v) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  const glm::vec3 n = glm::normalize(glm::cross(u, v));
  push(m, centre - u - v, n);
  push(m, centre + u - v, n);
  push(m, centre + u + v, n);
  push(m, centre - u + v, n);
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Six separate quads give 24 vertices rather than 8, as a corner needs another normal on each of
// its three faces. The signs in each call make u x v equal the direction of the centre: in the
// first, -z x y is x.
MeshData box(float half) {
  MeshData m;
  const glm::vec3 x(half, 0, 0), y(0, half, 0), z(0, 0, half);
  quad(m, x, -z, y);
  quad(m, -x, z, y);
  quad(m, y, x, -z);
  quad(m, -y, x, z);
  quad(m, z, x, y);
  quad(m, -z, -x, y);
  return m;
}

// The last column repeats the places of the first, so the index loop needs no wrap-around:
// sphere(6, 10) gives 7 * 11 = 77 vertices and 120 triangles. Both counts must be above 0, since
// the angles are divided by them. A pole is a whole row at one point, so one of the two triangles
// of each cell beside it has practically no area.
MeshData sphere(int rings, int segments) {
  MeshData m;
  for (int r = 0; r <= rings; ++r) {
    const float phi = kPi * static_cast<float>(r) / rings;
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2.0f * kPi * static_cast<float>(s) / segments;
      const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      push(m, 0.5f * n, n);
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const auto a = static_cast<std::uint32_t>(r * (segments + 1) + s);
      // A row holds segments + 1 vertices, so b lies right below a. With 10 segments, r = 1 and s
      // = 2, a is 13 and b is 24.
      const auto b = a + segments + 1;
      m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
    }
  return m;
}

// A cylinder (topRadius 0.5) or a cone (topRadius 0) from y = 0 to y = 1.
MeshData lathe(float topRadius, int segments) {
  MeshData m;
  const float slope = (0.5f - topRadius);  // radius lost over the height of 1
  for (int s = 0; s <= segments; ++s) {
    const float theta = 2.0f * kPi * static_cast<float>(s) / segments;
    const glm::vec3 dir(std::cos(theta), 0.0f, std::sin(theta));
    // The side's normal leans up by the slope. The cone's side goes 0.5 inwards over 1 upwards, so
    // its normal is 1 outwards and 0.5 upwards, at right angles to it; for the cylinder the slope
    // is 0 and the normal is just `dir`.
    const glm::vec3 n = glm::normalize(dir + glm::vec3(0.0f, slope, 0.0f));
    push(m, 0.5f * dir, n);
    // For the cone these all fall on the tip, but each keeps its own normal, so the shading runs
    // smoothly round it.
    push(m, topRadius * dir + glm::vec3(0, 1, 0), n);
  }
  for (int s = 0; s < segments; ++s) {
    // Vertices come in pairs, base then top: for s = 3 the base is 6, its top 7, and the next pair
    // 8 and 9.
    const auto a = static_cast<std::uint32_t>(2 * s);
    m.indices.insert(m.indices.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
  }
  // The caps: the base always, the top for the cylinder.
  for (int cap = 0; cap < (topRadius > 0.0f ? 2 : 1); ++cap) {
    const float y = static_cast<float>(cap);
    const float radius = cap ? topRadius : 0.5f;
    const glm::vec3 n(0.0f, cap ? 1.0f : -1.0f, 0.0f);
    // The caps get vertices of their own, because at the rim the flat normal differs from the
    // side's.
    const auto centre = static_cast<std::uint32_t>(m.vertices.size());
    push(m, {0.0f, y, 0.0f}, n);
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2.0f * kPi * static_cast<float>(s) / segments;
      push(m, {radius * std::cos(theta), y, radius * std::sin(theta)}, n);
    }
    for (int s = 0; s < segments; ++s) {
      // The angle turns from x towards z, which is clockwise seen from above and counter-clockwise
      // seen from below. So the base takes its rim in order and the top swaps the two rim
      // vertices.
      const auto a = centre + 1 + static_cast<std::uint32_t>(s);
      if (cap) m.indices.insert(m.indices.end(), {centre, a + 1, a});
      else m.indices.insert(m.indices.end(), {centre, a, a + 1});
    }
  }
  return m;
}

// Every shape's triangles turn the same way seen from outside (counter-
// clockwise about the outward normal, as glTF's do), so the renderer can
// leave out their back faces.

// ---------------------------------------------------------------- glTF

struct GltfReader {
  // Held by reference, so the model and the name must outlive the reader.
  const tinygltf::Model& model;
  const std::string& file;
  MeshData out;
  std::map<int, int> textureOf;  // the file's pictures read so far, as textures of `out`

  // Being noreturn, it may end a function that has to return a value, as in the default cases of
  // index and vec2.
  [[noreturn]] void fail(const std::string& what) const {
    throw AssetError(fmt::format("{}: bad model: {}", file, what));
  }

  const tinygltf::Accessor& accessor(int index) const {
    if (index < 0 || index >= static_cast<int>(model.accessors.size())) fail(fmt::format("no accessor {}", index));
    return model.accessors[static_cast<std::size_t>(index)];
  }

  // The bytes of element `i` of `a`, checked to lie inside its buffer.
  const unsigned char* element(const tinygltf::Accessor& a, std::size_t i, std::size_t size) const {
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(model.bufferViews.size()))
      fail("an accessor without a buffer view");
    const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) fail("a view without a buffer");
    const auto& data = model.buffers[static_cast<std::size_t>(view.buffer)].data;
    // A stride of 0 means the elements are packed, so the step is the element's own size. For
    // interleaved data with a stride of 32, element 2 starts 64 bytes after the first.
    const std::size_t stride = view.byteStride ? view.byteStride : size;
    const std::size_t at = view.byteOffset + a.byteOffset + i * stride;
    // The second test keeps an accessor from running on into the bytes of a neighbouring view. As
    // each element is tested when it is read, a count that is too large fails at the first element
    // outside.
    if (at + size > data.size() || a.byteOffset + i * stride + size > view.byteLength)
      fail("an accessor reaches past the end of its buffer");
    return data.data() + at;
  }

  glm::vec3 vec3(const tinygltf::Accessor& a, std::size_t i) const {
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || a.type != TINYGLTF_TYPE_VEC3)
      fail("positions and normals must be three floats");
    glm::vec3 v;
    // Copied rather than cast, since the file's bytes need not be aligned for a float.
    std::memcpy(&v, element(a, i, sizeof v), sizeof v);
    return v;
  }

  std::uint32_t index(const tinygltf::Accessor& a, std::size_t i) const {
    switch (a.componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *element(a, i, 1);
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v;
        std::memcpy(&v, element(a, i, 2), 2);
        return v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        std::uint32_t v;
        std::memcpy(&v, element(a, i, 4), 4);
        return v;
      }
      default: fail("indices must be unsigned integers");
    }
  }

  glm::vec2 vec2(const tinygltf::Accessor& a, std::size_t i) const {
    if (a.type != TINYGLTF_TYPE_VEC2) fail("texture coordinates must be two numbers");
    switch (a.componentType) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        glm::vec2 v;
        std::memcpy(&v, element(a, i, sizeof v), sizeof v);
        return v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
        const unsigned char* b = element(a, i, 2);
        // Normalised integers are spread over 0 to 1: 255 becomes 1.0 and 51 becomes 0.2.
        return glm::vec2(b[0], b[1]) / 255.0f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v[2];
        std::memcpy(v, element(a, i, sizeof v), sizeof v);
        return glm::vec2(v[0], v[1]) / 65535.0f;
      }
      default: fail("texture coordinates must be floats or normalised unsigned integers");
    }
  }

  // The base colour texture of material `m` as a texture of `out` (read
  // once per picture), or -1 when it has none.
  int baseColourTexture(int m) {
    // A primitive without a usable material is simply untextured, while a texture index that leads
    // nowhere counts as damage and fails.
    if (m < 0 || m >= static_cast<int>(model.materials.size())) return -1;
    const int t = model.materials[static_cast<std::size_t>(m)].pbrMetallicRoughness.baseColorTexture.index;
    if (t < 0) return -1;
    if (t >= static_cast<int>(model.textures.size())) fail(fmt::format("no texture {}", t));
    const int source = model.textures[static_cast<std::size_t>(t)].source;
    if (source < 0 || source >= static_cast<int>(model.images.size()))
      fail(fmt::format("texture {} has no picture", t));
    // Keyed by picture, not by material: two materials that share a picture get the same index,
    // which lets primitive join their triangles into one piece.
    if (auto it = textureOf.find(source); it != textureOf.end()) return it->second;
    const tinygltf::Image& image = model.images[static_cast<std::size_t>(source)];
    const bool beside = !image.uri.empty() && image.uri.rfind("data:", 0) != 0;
    const std::string name = beside ? image.uri : fmt::format("picture {} in the file", source);
    std::error_code ec;
    // With `ec` given, a failing lookup returns false instead of throwing a filesystem error, and
    // so ends in the same message.
    if (beside && !std::filesystem::is_regular_file(std::filesystem::path(file).parent_path() / image.uri, ec))
      throw AssetError(fmt::format("{}: texture {}: file not found", file, name));
    // Settles the byte count before the loop below indexes the pixels: 2 x 2 pixels of 3 channels
    // at 16 bits need 2 * 2 * 6 = 24 bytes.
    if (image.width <= 0 || image.height <= 0 || image.component < 1 || image.component > 4 ||
        (image.bits != 8 && image.bits != 16) ||
        image.image.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                                 static_cast<std::size_t>(image.component * image.bits / 8))
      throw AssetError(fmt::format("{}: texture {}: cannot be read", file, name));
    Texture out8;
    out8.width = image.width;
    out8.height = image.height;
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    out8.rgba.resize(4 * pixels);
    const auto channels = static_cast<std::size_t>(image.component);
    for (std::size_t i = 0; i < pixels; ++i)
      for (std::size_t c = 0; c < 4; ++c) {
        // Grey (and grey with alpha) spread to red, green and blue.
        const std::size_t from = channels >= 3 ? c : (c < 3 ? 0 : 1);
        unsigned char v = 255;
        if (from < channels) {
          const std::size_t at = i * channels + from;
          v = image.bits == 8 ? image.image[at] : image.image[2 * at + 1];  // 16-bit: the high byte (little endian)
        }
        out8.rgba[4 * i + c] = v;
      }
    out.textures.push_back(std::move(out8));
    const int index = static_cast<int>(out.textures.size()) - 1;
    textureOf.emplace(source, index);
    return index;
  }

  void primitive(const tinygltf::Primitive& p, const glm::mat4& transform) {
    // A mode of -1 is tinygltf's unset value, and glTF's default is triangles.
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) return;  // points and lines are not drawn
    const auto pos = p.attributes.find("POSITION");
    if (pos == p.attributes.end()) fail("a primitive without positions");
    const tinygltf::Accessor& positions = accessor(pos->second);
    const auto nrm = p.attributes.find("NORMAL");
    const tinygltf::Accessor* normals = nrm != p.attributes.end() ? &accessor(nrm->second) : nullptr;
    glm::vec3 colour(1.0f);
    if (p.material >= 0 && p.material < static_cast<int>(model.materials.size())) {
      const auto& f = model.materials[static_cast<std::size_t>(p.material)].pbrMetallicRoughness.baseColorFactor;
      if (f.size() >= 3) colour = glm::vec3(f[0], f[1], f[2]);
    }
    const int texture = baseColourTexture(p.material);
    const tinygltf::Accessor* uvs = nullptr;
    if (texture >= 0) {
      const auto uv = p.attributes.find("TEXCOORD_0");
      if (uv == p.attributes.end()) fail("a textured primitive without texture coordinates");
      uvs = &accessor(uv->second);
      if (uvs->count < positions.count) fail("fewer texture coordinates than positions");
    }
    // Normals need the inverse transpose to stay at right angles to a surface that is scaled
    // unevenly: under a scale of (2, 1, 1), the direction (1, 1, 0) must become (0.5, 1, 0), not
    // (2, 1, 0). Translation has no part in it, hence the 3 x 3 matrix.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    const std::size_t firstIndex = out.indices.size();
    for (std::size_t i = 0; i < positions.count; ++i) {
      const glm::vec3 v = glm::vec3(transform * glm::vec4(vec3(positions, i), 1.0f));
      // Without normals, (0, 1, 0) is a placeholder that the last loop of this method replaces
      // wherever a triangle has an area.
      glm::vec3 n = normals ? glm::normalize(normalMatrix * vec3(*normals, i)) : glm::vec3(0, 1, 0);
      const glm::vec2 t = uvs ? vec2(*uvs, i) : glm::vec2(0.0f);
      out.vertices.push_back({{v.x, v.y, v.z}, {n.x, n.y, n.z}, {colour.r, colour.g, colour.b}, {t.x, t.y}});
    }
    if (p.indices >= 0) {
      const tinygltf::Accessor& idx = accessor(p.indices);
      for (std::size_t i = 0; i < idx.count; ++i) {
        const std::uint32_t k = index(idx, i);
        // Tested before `base` is added, as `k` counts within this primitive. With base 24, k = 3
        // becomes 27 in the shared list.
        if (k >= positions.count) fail("an index past the last vertex");
        out.indices.push_back(base + k);
      }
    } else {
      for (std::uint32_t i = 0; i < positions.count; ++i) out.indices.push_back(base + i);
    }
    // Consecutive primitives of one texture make one piece.
    const auto first = static_cast<std::uint32_t>(firstIndex);
    // Primitives of 36 and then 24 indices with one texture end as a single piece of 60 from index
    // 0; a third with another texture starts a piece at 60. One that adds no indices starts none.
    const auto count = static_cast<std::uint32_t>(out.indices.size() - firstIndex);
    if (!out.pieces.empty() && out.pieces.back().texture == texture &&
        out.pieces.back().firstIndex + out.pieces.back().count == first)
      out.pieces.back().count += count;
    else if (count > 0)
      out.pieces.push_back({first, count, texture});
    // Triangles without normals: one flat normal per triangle.
    if (!normals)
      for (std::size_t t = firstIndex; t + 2 < out.indices.size(); t += 3) {
        Vertex* tri[3] = {&out.vertices[out.indices[t]], &out.vertices[out.indices[t + 1]],
                          &out.vertices[out.indices[t + 2]]};
        const glm::vec3 a = glm::make_vec3(tri[0]->position), b = glm::make_vec3(tri[1]->position),
                        c = glm::make_vec3(tri[2]->position);
        // The positions already carry the node's transform, so this normal needs no normalMatrix.
        const glm::vec3 cr = glm::cross(b - a, c - a);
        // A triangle without area has no direction, and normalising its zero vector would divide
        // by zero.
        if (glm::length(cr) <= 0.0f) continue;
        const glm::vec3 n = glm::normalize(cr);
        for (Vertex* v : tri) std::memcpy(v->normal, &n, sizeof n);
      }
  }

  void node(int index, const glm::mat4& parent, int depth) {
    if (index < 0 || index >= static_cast<int>(model.nodes.size())) fail(fmt::format("no node {}", index));
    // Roots start at depth 0 and each child adds 1, so a node that is its own descendant ends here
    // rather than in endless recursion.
    if (depth > 64) fail("nodes nest too deep (a cycle?)");
    const tinygltf::Node& n = model.nodes[static_cast<std::size_t>(index)];
    glm::mat4 local(1.0f);
    if (n.matrix.size() == 16) {
      // Both glTF and glm store matrices column by column, so the 16 values are copied in order.
      for (int i = 0; i < 16; ++i) glm::value_ptr(local)[i] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
    } else {
      // Each step multiplies on the right, so a point is scaled first, then rotated, then moved,
      // as glTF asks. The quaternion is stored x, y, z, w, but glm's constructor takes w first,
      // hence element 3 leading.
      if (n.translation.size() == 3)
        local = glm::translate(local, glm::vec3(n.translation[0], n.translation[1], n.translation[2]));
      if (n.rotation.size() == 4)
        local *= glm::mat4_cast(glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                          static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
      if (n.scale.size() == 3) local = glm::scale(local, glm::vec3(n.scale[0], n.scale[1], n.scale[2]));
    }
    const glm::mat4 world = parent * local;
    if (n.mesh >= 0) {
      if (n.mesh >= static_cast<int>(model.meshes.size())) fail(fmt::format("no mesh {}", n.mesh));
      for (const tinygltf::Primitive& p : model.meshes[static_cast<std::size_t>(n.mesh)].primitives)
        primitive(p, world);
    }
    for (int child : n.children) node(child, world, depth + 1);
  }
};

}  // namespace

// `coarse` cuts the sphere from 480 triangles to 120. The shapes leave `pieces` empty, so they are
// drawn whole and untextured.
MeshData makeShape(MeshShape shape, bool coarse) {
  switch (shape) {
    case MeshShape::Box: return box(0.5f);
    case MeshShape::Sphere: return coarse ? sphere(6, 10) : sphere(12, 20);
    case MeshShape::Cylinder: return lathe(0.5f, coarse ? 10 : 24);
    case MeshShape::Cone: return lathe(0.0f, coarse ? 10 : 24);
    case MeshShape::Sparkles: return box(0.5f);
    case MeshShape::None: break;
  }
  return {};
}

MeshData loadModel(const std::filesystem::path& file) {
  // The temporary parent path lives until the inner call returns, which matters because the
  // callbacks there hold its address.
  return loadModel(file.parent_path(), file.filename().string());
}

MeshData loadModel(const std::filesystem::path& folder, std::string_view relative) {
  // Read and checked before tinygltf sees it, which then reads the files it
  // names only from inside the folder.
  platform::ModelFile checked;
  try {
    // Its errors are turned into AssetError, so callers have one type to catch.
    checked = platform::readModelFile(folder, relative);
  } catch (const platform::ModelFileError& e) {
    throw AssetError(e.what());
  }
  const std::string name = checked.file.string();
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks(confinedModelFiles(&folder));
  // The library's own picture decoding, noting which picture failed so the
  // message can name its file.
  struct BadPicture {
    std::string name, why = "cannot be decoded";
  } badPicture;
  loader.SetImageLoader(
      [](tinygltf::Image* image, int index, std::string* err, std::string* warn, int width, int height,
         const unsigned char* bytes, int size, void* user) {
        // A picture too large for its header is refused before it is decoded.
        std::string why = pictureSizeProblem(bytes, size);
        // The last argument is nullptr, not `user`: tinygltf's decoder would take that pointer for
        // its own options, and here it is a BadPicture.
        if (why.empty() && tinygltf::LoadImageData(image, index, err, warn, width, height, bytes, size, nullptr))
          return true;
        auto& bad = *static_cast<BadPicture*>(user);
        bad.name = image->uri.empty() ? fmt::format("picture {} in the file", index) : image->uri;
        if (!why.empty()) bad.why = std::move(why);
        return false;
      },
      &badPicture);
  tinygltf::Model model;
  std::string err, warn;
  const auto* bytes = reinterpret_cast<const unsigned char*>(checked.bytes.data());
  const auto size = static_cast<unsigned int>(checked.bytes.size());
  const bool ok =
      checked.binary
          ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes, size, checked.baseFolder)
          : loader.LoadASCIIFromString(&model, &err, &warn, checked.bytes.data(), size, checked.baseFolder);
  // Asked before the general message, because a failed picture also makes the whole load fail and
  // its own name says more.
  if (!ok && !badPicture.name.empty())
    throw AssetError(fmt::format("{}: texture {}: {}", name, badPicture.name, badPicture.why));
  if (!ok) {
    std::string what = err.empty() ? "cannot be read" : err;
    // Keeps the message to one line: "a", a newline, "b" and a newline become "a b".
    std::replace(what.begin(), what.end(), '\n', ' ');
    while (!what.empty() && what.back() == ' ') what.pop_back();
    throw AssetError(fmt::format("{}: bad model: {}", name, what));
  }
  GltfReader reader{model, name, {}, {}};
  // A file that names no default scene gets its first one.
  const int scene = model.defaultScene >= 0 ? model.defaultScene : 0;
  if (scene < static_cast<int>(model.scenes.size())) {
    for (int n : model.scenes[static_cast<std::size_t>(scene)].nodes) reader.node(n, glm::mat4(1.0f), 0);
  } else {
    // Without scenes, every node that is no other's child is a root.
    std::vector<bool> child(model.nodes.size(), false);
    for (const tinygltf::Node& n : model.nodes)
      for (int c : n.children) child[static_cast<std::size_t>(c)] = true;
    for (std::size_t n = 0; n < model.nodes.size(); ++n)
      if (!child[n]) reader.node(static_cast<int>(n), glm::mat4(1.0f), 0);
  }
  // Reached, for instance, by a model that holds nothing but points and lines.
  if (reader.out.indices.empty()) throw AssetError(fmt::format("{}: bad model: it holds no triangles", name));
  // `out` is a member, which a plain return would copy with all its vertices and pictures.
  return std::move(reader.out);
}

}  // namespace platform::window
