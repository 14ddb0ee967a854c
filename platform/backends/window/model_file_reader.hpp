#pragma once
// The files tinygltf reads besides the model itself (buffers, pictures),
// read only from inside the content folder, only when they are ordinary
// files, and never past a model file's size limit. The model file itself
// is read and checked first (platform/core/model_file.hpp) and handed over
// as bytes.
#include <filesystem>
#include <string>

#include <tiny_gltf.h>

namespace platform::window {

// Callbacks for tinygltf::TinyGLTF::SetFsCallbacks: a path tinygltf asks
// for (the model's folder joined with a URI) is taken relative to `*folder`
// and confined to it by real path. `folder` must outlive the loader.
tinygltf::FsCallbacks confinedModelFiles(const std::filesystem::path* folder);

// What is wrong with the size of the picture in `bytes`, as its header
// says before a pixel is decoded ("40000 x 40000 pixels, more than ..."),
// or "" when it keeps to kMaxModelPicturePixels (or has no header the
// decoder knows, which the decoder then reports).
std::string pictureSizeProblem(const unsigned char* bytes, int size);

}  // namespace platform::window
