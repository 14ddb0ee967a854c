/*
 * Checks a relative name first as text, then against the real file system, where a plain-looking
 * name can still lead out through a link.
 */
#include "platform/core/confined_path.hpp"

#include <algorithm>
#include <string>

namespace platform {

bool isConfined(std::string_view rel) {
  if (rel.empty() || rel.front() == '/' || rel.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The bound is inclusive so that "a/" gets a last pass at start 2, finds an empty part and is
  // refused.
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    std::string_view part = rel.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::filesystem::path> insideFolder(const std::filesystem::path& folder, std::string_view relative) {
  if (!isConfined(relative)) return std::nullopt;
  const std::filesystem::path file = folder / std::filesystem::path(std::string(relative));
  std::error_code ec;
  auto root = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  if (root.filename().empty()) root = root.parent_path();
  const auto real = std::filesystem::weakly_canonical(file, ec);
  if (ec) return std::nullopt;
  // Compares whole path elements, so /data/app is no prefix of /data/app2/x; a path equal to the
  // root is refused too.
  auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (r != root.end() || f == real.end()) return std::nullopt;
  return file;
}

}  // namespace platform
