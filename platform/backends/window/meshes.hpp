#pragma once
// Geometry for the window: the primitive shapes a MeshView can name, and
// glTF 2.0 models read into the same vertex layout. No GL here.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/components/camera.hpp"

namespace platform::window {

// A model or texture that cannot be used; the message is one line naming
// the file and what is wrong.
class AssetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Vertex {
  float position[3];
  float normal[3];
  float color[3];  // multiplied with the MeshView's colour
  float uv[2];     // where the piece's texture is read, 0 to 1 from its top left
};

// An 8-bit RGBA picture, top row first.
struct Texture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

// Triangles drawn with one texture (or none).
struct Piece {
  std::uint32_t firstIndex = 0;
  std::uint32_t count = 0;
  int texture = -1;  // into MeshData::textures; -1: none
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
  std::vector<Texture> textures;
  std::vector<Piece> pieces;  // empty: one piece of every index, no texture
};

// A unit-sized primitive: the box and the sphere are centred on the origin,
// the cylinder and the cone stand on the origin and are 1 high. White, so
// the MeshView's colour shows as it is. Sparkles and None give a small box
// (the particle) and nothing. `coarse`: the round ones with fewer
// triangles, for when they are small on the screen.
MeshData makeShape(MeshShape shape, bool coarse = false);

// Reads a glTF 2.0 file (".gltf" with its buffers, or ".glb"): the
// triangles of every mesh of its default scene, with the node transforms
// applied, each material's base colour as the vertex colour and its base
// colour texture (in the file or in a file beside it) as the piece's
// texture. Throws AssetError when the file or a file it needs is missing or
// damaged.
// The model `relative` of the content folder `folder`, which it and every
// file it names must lie inside (checked by real path, as ordinary files
// within their size limits; platform/core/model_file.hpp).
MeshData loadModel(const std::filesystem::path& folder, std::string_view relative);
// A model file confined to its own folder.
MeshData loadModel(const std::filesystem::path& file);

}  // namespace platform::window
