/*
 * Gives tinygltf its file access as four plain functions and a user pointer, and judges a
 * picture's size by its header. The pointer carries the content folder through the callbacks, and
 * folderOf turns it back. Both fileExists and readFile send the path through confined first, so
 * one that leads out of the folder counts as missing or unreadable.
 */
#include "platform/backends/window/model_file_reader.hpp"

#include <fmt/format.h>
#include <stb_image.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/content.hpp"
#include "platform/core/file_read.hpp"
#include "platform/core/model_file.hpp"

namespace platform::window {

namespace {

const std::filesystem::path& folderOf(void* user) { return *static_cast<const std::filesystem::path*>(user); }

// `path` relative to the folder, confined to it; nothing when it leads out
// or is not a plain relative path ("./x", "../x", "/x").
std::optional<std::filesystem::path> confined(const std::string& path, void* user) {
  return insideFolder(folderOf(user), path);
}

bool fileExists(const std::string& path, void* user) {
  const auto file = confined(path, user);
  return file && notAFileProblem(*file).empty();
}

std::string expandPath(const std::string& path, void*) { return path; }  // no "~", no variables

bool readFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  const auto file = confined(path, user);
  if (!file) {
    if (err) *err = "not a path inside the content folder";
    return false;
  }
  try {
    const std::string bytes = readWholeFile(*file, kMaxModelFileBytes);
    out->assign(bytes.begin(), bytes.end());
    return true;
  } catch (const FileReadError& e) {
    if (err) *err = e.what();
    return false;
  }
}

bool writeFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "models are never written";
  return false;
}

}  // namespace

std::string pictureSizeProblem(const unsigned char* bytes, int size) {
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, size, &width, &height, &channels)) return "";
  // Multiplied in 64 bits, since 70000 x 70000 is 4,900,000,000, more than a 32-bit int holds.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMaxModelPicturePixels) return "";
  return fmt::format("{} x {} pixels, more than the {} a model's picture may have", width, height,
                     kMaxModelPicturePixels);
}

tinygltf::FsCallbacks confinedModelFiles(const std::filesystem::path* folder) {
  // The const_cast only fits the folder into the callbacks' void pointer; folderOf makes it const
  // again, so nothing here writes through it.
  return {&fileExists, &expandPath, &readFile, &writeFile, const_cast<std::filesystem::path*>(folder)};
}

}  // namespace platform::window
