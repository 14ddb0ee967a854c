#pragma once
// Paths confined to a folder: the one rule by which every reader of a
// content folder turns a name written in content into a file.
#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// True when `rel` is a plain relative path that stays inside its folder: no
// root, no "." or ".." part, no empty part, no backslash.
bool isConfined(std::string_view rel);

// The file `relative` inside `folder`, if `relative` is a plain relative path
// (no root, no "." or ".." part, no empty part, no backslash) and the file,
// with every link on the way resolved, lies inside the real `folder`; else
// nothing. The file need not exist.
std::optional<std::filesystem::path> insideFolder(const std::filesystem::path& folder, std::string_view relative);

}  // namespace platform
