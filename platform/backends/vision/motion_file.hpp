#pragma once
// The synthetic camera's motion file: runs of pictures showing named pages,
// an empty desk or random pages (see docs/tracking.md).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/vision/synthetic_camera.hpp"

namespace platform::vision {

inline constexpr std::uintmax_t kMaxMotionFileBytes = 1u << 20;  // 1 MiB
inline constexpr long kMaxMotionFrames = 1000000;  // in all the lines of a file together
inline constexpr double kMaxMotionBlur = 10.0;     // Gaussian sigma, pixels: the cost of a picture grows with it
inline constexpr double kMaxMotionNoise = 64.0;    // grey levels
inline constexpr double kMaxMotionLight = 4.0;     // brightness factor
inline constexpr double kMaxMotionOffset = 10.0;   // x and y, in the room the picture leaves

// The segments of a motion file's text; `name` is the file named in errors.
// Throws std::runtime_error "NAME:LINE: what is wrong".
std::vector<MotionSegment> parseMotion(std::string_view text, const std::string& name,
                                       const std::vector<std::string>& pages, std::uint64_t& seed);

// Reads a motion file (an ordinary file of at most kMaxMotionFileBytes). Throws std::runtime_error naming the file and line.
// `pages` are the names it may use; `seed` is set by a `seed` line when
// there is one.
std::vector<MotionSegment> loadMotionFile(const std::filesystem::path& file, const std::vector<std::string>& pages,
                                          std::uint64_t& seed);

}  // namespace platform::vision
