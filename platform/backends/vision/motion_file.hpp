#pragma once
// The synthetic camera's motion file: runs of pictures showing named pages,
// an empty desk or random pages (see docs/tracking.md).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backends/vision/synthetic_camera.hpp"

namespace platform::vision {

// Reads a motion file. Throws std::runtime_error naming the file and line.
// `pages` are the names it may use; `seed` is set by a `seed` line when
// there is one.
std::vector<MotionSegment> loadMotionFile(const std::filesystem::path& file, const std::vector<std::string>& pages,
                                          std::uint64_t& seed);

}  // namespace platform::vision
