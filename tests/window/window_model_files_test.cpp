// Models as the window loads them: tinygltf reads the files a model names
// only through the confined reader, so a buffer or picture is read from
// inside the content folder, as an ordinary file, or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backends/window/meshes.hpp"
#include "platform/backends/window/model_file_reader.hpp"

namespace {

namespace fs = std::filesystem;
namespace win = platform::window;

// One triangle; its positions in `buffer`.
std::string triangle(const std::string& buffer) {
  return R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
    "bufferViews": [{"buffer": 0, "byteLength": 36}],
    "buffers": [{"byteLength": 36, "uri": ")" + buffer + R"("}]})";
}

struct Folder {
  fs::path path = fs::temp_directory_path() / ("arbook-model-files-" + std::to_string(::getpid()));
  Folder() {
    fs::remove_all(path);
    fs::create_directories(path / "models");
  }
  ~Folder() { fs::remove_all(path); }
  void write(const std::string& relative, const std::string& text) const {
    std::ofstream(path / relative, std::ios::binary) << text;
  }
};

TEST(ModelFiles, ABufferBesideTheModelOrInsideItLoads) {
  Folder dir;
  const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  dir.write("models/tri.bin", std::string(reinterpret_cast<const char*>(corners), sizeof corners));
  dir.write("models/beside.gltf", triangle("tri.bin"));
  dir.write("models/inside.gltf",
            triangle("data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"));
  for (const char* model : {"models/beside.gltf", "models/inside.gltf"}) {
    const win::MeshData m = win::loadModel(dir.path, model);
    ASSERT_EQ(m.indices.size(), 3u) << model;
    EXPECT_FLOAT_EQ(m.vertices[2].position[1], 1.0f) << model;
  }
}

// A picture whose header claims 10000 x 10000 pixels (400 MB as RGBA) is
// refused from its header, before the decoder asks for a byte of it.
TEST(ModelFiles, APictureTooLargeForItsHeaderIsRefusedBeforeItIsDecoded) {
  Folder dir;
  std::string model = triangle("data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA");
  model.insert(model.rfind('}'),
               R"(, "images": [{"uri": "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAJxAAACcQCAYAAAC6TmIn"}])");
  dir.write("models/huge.gltf", model);
  try {
    win::loadModel(dir.path, "models/huge.gltf");
    ADD_FAILURE() << "loaded";
  } catch (const win::AssetError& e) {
    EXPECT_EQ(std::string(e.what()), (dir.path / "models/huge.gltf").string() +
                                         ": texture picture 0 in the file: 10000 x 10000 pixels, more than the "
                                         "16777216 a model's picture may have");
  }
}

// What tinygltf asks for, against what the reader gives.
TEST(ModelFiles, TheReaderGivesOnlyOrdinaryFilesInsideTheFolder) {
  Folder dir;
  dir.write("models/tri.bin", "abc");
  dir.write("secret.bin", "secret");
  fs::create_symlink("/etc/passwd", dir.path / "models/out.bin");
  ASSERT_EQ(::mkfifo((dir.path / "models/pipe.bin").c_str(), 0600), 0);
  const tinygltf::FsCallbacks fs = win::confinedModelFiles(&dir.path);
  struct Case {
    const char* path;
    bool read;
  };
  for (const Case& c : {Case{"models/tri.bin", true}, Case{"./models/tri.bin", false},
                        Case{"models/../secret.bin", false}, Case{"/etc/passwd", false},
                        Case{"models/out.bin", false}, Case{"models/pipe.bin", false},
                        Case{"models/absent.bin", false}}) {
    std::vector<unsigned char> bytes;
    std::string err;
    EXPECT_EQ(fs.FileExists(c.path, fs.user_data), c.read) << c.path;
    EXPECT_EQ(fs.ReadWholeFile(&bytes, &err, c.path, fs.user_data), c.read) << c.path;
    EXPECT_EQ(bytes.size(), c.read ? 3u : 0u) << c.path;
  }
  std::string err;
  EXPECT_FALSE(fs.WriteWholeFile(&err, "models/new.bin", {1, 2}, fs.user_data));
  EXPECT_FALSE(fs::exists(dir.path / "models/new.bin"));
}

}  // namespace
