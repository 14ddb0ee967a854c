#pragma once
// Reading a camera's calibration file. The three forms OpenCV writes (YAML,
// XML, JSON) are read here by a reader of their own, so that malformed text
// never reaches OpenCV's settings-file parser: the file is read through the
// shared reader within a size limit, and every value is checked.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/backends/vision/camera_source.hpp"

namespace platform::vision {

inline constexpr std::uintmax_t kMaxCalibrationFileBytes = 1u << 20;  // 1 MiB

// The intrinsics a calibration file's text holds, for pictures of the size
// it names. Throws std::runtime_error "NAME: what is wrong" (with the line
// where there is one): a form that is none of the three, a field missing or
// of the wrong kind, a number that is not finite, image_width or
// image_height not a whole number from 1 to 16384, a camera matrix that is
// not 3x3 with positive focal lengths, the centre inside the picture and
// 0 0 1 in its last row, distortion that is not 4, 5, 8, 12 or 14 values.
Intrinsics parseCalibration(std::string_view text, const std::string& name);

// The same, read from `file` (an ordinary file of at most
// kMaxCalibrationFileBytes).
Intrinsics readCalibrationFile(const std::filesystem::path& file);

}  // namespace platform::vision
