#pragma once
// A glTF 2.0 model file of a content folder, read and checked before any
// glTF library sees it: the file and every buffer and picture it names lie
// inside the content folder and are ordinary files, its JSON keeps to the
// limits of every JSON file, its nodes form a tree (or a forest), and what
// it asks for (nodes, meshes, primitives, vertices, indices, bytes) keeps
// to the limits below, each accessor inside its view and each view inside
// its buffer. No GL and no glTF library here, so `arbook check` uses it too.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Limits of a model file (docs/scene-format.md#limits).
inline constexpr std::uintmax_t kMaxModelFileBytes = 64u << 20;  // the .gltf or .glb, and each buffer or picture file
inline constexpr std::size_t kMaxModelNodes = 4096;
inline constexpr std::size_t kMaxModelMeshes = 1024;
inline constexpr std::size_t kMaxModelPrimitives = 4096;      // over every mesh of the file
inline constexpr std::size_t kMaxModelAccessors = 16384;
inline constexpr int kMaxModelNodeDepth = 64;                 // generations of nodes below a scene's own
inline constexpr std::uint64_t kMaxModelVertices = 1u << 22;  // drawn, a mesh counted once for each node showing it
inline constexpr std::uint64_t kMaxModelIndices = 1u << 24;   // the same, for the triangles' indices
inline constexpr std::uint64_t kMaxModelPicturePixels = 4096u * 4096u;  // a texture, as its header says

// "FILE: bad model: WHAT" (or "FILE: model file not found"): one line.
class ModelFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A model file that passed every check.
struct ModelFile {
  std::filesystem::path file;  // the model file, inside the folder
  std::string baseFolder;      // the folder of the model, relative to the content folder ("" at its top)
  std::string bytes;           // the whole file as read
  bool binary = false;         // a .glb container (else JSON text)
};

// Reads and checks the model `relative` ("models/cat.gltf") of the content
// folder `folder`. Throws ModelFileError at the first problem.
ModelFile readModelFile(const std::filesystem::path& folder, std::string_view relative);

// The same checks on bytes already read; `name` names them in messages and
// `baseFolder` is where the files they name are looked for, relative to the
// content folder `folder`.
void checkModelBytes(std::string_view bytes, bool binary, const std::string& name, const std::filesystem::path& folder,
                     const std::string& baseFolder);

// The file a model's URI names, relative to the content folder
// ("models/cat.png" for "cat.png" beside "models/cat.gltf"), when it is a
// plain relative path that stays inside; else nothing.
std::optional<std::filesystem::path> modelResource(const std::filesystem::path& folder, const std::string& baseFolder,
                                                   std::string_view uri);

}  // namespace platform
