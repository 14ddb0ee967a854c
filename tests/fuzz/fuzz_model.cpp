// Model files as the window loads them: read and checked by the engine, then
// handed to the glTF loader, which reads the files they name (a buffer and
// the pictures beside them) only through the confined reader. Bad data must
// end in an AssetError, never in a crash, a hang or memory without end.
#include <cstring>
#include <filesystem>

#include "fuzz_support.hpp"
#include "platform/backends/window/meshes.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The pictures the window tests' models name, and a buffer of one triangle.
  const fs::path models = fs::path(ARBOOK_SOURCE_DIR) / "tests/window/data/content/models";
  fs::create_directories(fuzzsupport::scratch() / "models");
  for (const char* picture : {"checker.png", "damaged.png"})
    fs::copy_file(models / picture, fuzzsupport::scratch() / "models" / picture, fs::copy_options::overwrite_existing);
  const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  fuzzsupport::writeInput("models/tri.bin", reinterpret_cast<const std::uint8_t*>(corners), sizeof corners);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
  const char* name = binary ? "models/m.glb" : "models/m.gltf";
  fuzzsupport::writeInput(name, data, size);
  try {
    (void)platform::window::loadModel(fuzzsupport::scratch(), name);
  } catch (const platform::window::AssetError&) {
  }
  return 0;
}
