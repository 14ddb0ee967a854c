#pragma once
// Reading a picture file that content or a user names (a page picture, a
// still of an image folder): the bytes through the shared file reader (an
// ordinary file only, within a size limit), the dimensions taken from the
// header and checked before anything is decoded, then decoded from memory.
#include <filesystem>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform::vision {

inline constexpr std::uintmax_t kMaxPictureFileBytes = 64u << 20;  // 64 MiB
inline constexpr int kMinPictureSide = 16;                          // pixels, each side
inline constexpr int kMaxPictureSide = 16384;                       // pixels, each side

// Width and height as the header of a PNG, JPEG or BMP file gives them;
// nothing when the bytes are none of these or the header is cut short.
std::optional<cv::Size> pictureHeaderSize(std::string_view bytes);

// Why a picture of `size` is refused ("is 1x300 pixels, each side must be
// 16 to 16384"); empty when it is fine.
std::string pictureSizeProblem(cv::Size size);

// The dimensions of `file`, checked against the limits, from its header
// alone. Throws std::runtime_error "FILE: what is wrong".
cv::Size checkedPictureSize(const std::filesystem::path& file, std::string_view bytes);

// The same from the file: only as much of it is read as the header needs.
cv::Size pictureFileSize(const std::filesystem::path& file);

// Reads and decodes `file` (cv::IMREAD_* `flags`). Throws std::runtime_error
// "FILE: what is wrong": not an ordinary file, more than
// kMaxPictureFileBytes, not a PNG, JPEG or BMP, a side out of range, or
// bytes that do not decode.
cv::Mat readPicture(const std::filesystem::path& file, int flags);
// The same for bytes already read from `file`.
cv::Mat decodePicture(const std::filesystem::path& file, std::string_view bytes, int flags);

// What an error about `file` says is wrong: its message without the leading
// "FILE: ", to be put after a longer place ("FILE: page 'owl': ...").
std::string problemWithout(const std::exception& error, const std::filesystem::path& file);

}  // namespace platform::vision
