#include "platform/backends/vision/picture_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>

#include "platform/core/file_read.hpp"

namespace platform::vision {

namespace {

std::uint32_t bigEndian(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(b[at + std::size_t(i)]);
  return v;
}

std::uint32_t littleEndian(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + std::size_t(i)]);
  return v;
}

// A side as a header gives it, clamped into int's range (a refused size
// still reads as what it is, only capped).
int side(std::int64_t v) { return int(std::clamp<std::int64_t>(v, 0, 0x7fffffff)); }

std::optional<cv::Size> pngSize(std::string_view b) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
  return cv::Size(side(bigEndian(b, 16, 4)), side(bigEndian(b, 20, 4)));
}

std::optional<cv::Size> jpegSize(std::string_view b) {
  // Segments after the start marker, up to the first start of a frame.
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // no length
      at += 2;
      continue;
    }
    const std::size_t length = bigEndian(b, at + 2, 2);
    if (length < 2) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > b.size()) return std::nullopt;
      return cv::Size(side(bigEndian(b, at + 7, 2)), side(bigEndian(b, at + 5, 2)));
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end, or scan data before any frame
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<cv::Size> bmpSize(std::string_view b) {
  if (b.size() < 26) return std::nullopt;
  const std::uint32_t header = littleEndian(b, 14);
  if (header == 12) {  // the old OS/2 header: 16-bit sides
    return cv::Size(side(std::int64_t(littleEndian(b, 18) & 0xFFFF)), side(std::int64_t(littleEndian(b, 18) >> 16)));
  }
  const auto w = std::int32_t(littleEndian(b, 18)), h = std::int32_t(littleEndian(b, 22));
  // A negative height is a picture stored top row first.
  return cv::Size(side(w), side(h < 0 ? -std::int64_t(h) : std::int64_t(h)));
}

}  // namespace

std::optional<cv::Size> pictureHeaderSize(std::string_view b) {
  if (b.size() >= 8 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n") return pngSize(b);
  if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return jpegSize(b);
  if (b.size() >= 2 && b.substr(0, 2) == "BM") return bmpSize(b);
  return std::nullopt;
}

std::string pictureSizeProblem(cv::Size size) {
  if (size.width >= kMinPictureSide && size.height >= kMinPictureSide && size.width <= kMaxPictureSide &&
      size.height <= kMaxPictureSide)
    return {};
  return fmt::format("the picture is {}x{} pixels, each side must be {} to {}", size.width, size.height,
                     kMinPictureSide, kMaxPictureSide);
}

cv::Size checkedPictureSize(const std::filesystem::path& file, std::string_view bytes) {
  const std::optional<cv::Size> size = pictureHeaderSize(bytes);
  if (!size) throw std::runtime_error(file.string() + ": not a PNG, JPEG or BMP picture");
  if (std::string problem = pictureSizeProblem(*size); !problem.empty())
    throw std::runtime_error(file.string() + ": " + problem);
  return *size;
}

cv::Size pictureFileSize(const std::filesystem::path& file) {
  RegularFile in = RegularFile::open(file);
  std::string bytes;
  constexpr std::size_t kBlock = 64 << 10;
  for (;;) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kBlock);
    const std::size_t n = in.read(bytes.data() + had, kBlock);
    bytes.resize(had + n);
    // A JPEG's frame header may follow a long run of other segments; a file
    // of another kind is known by its first bytes.
    const bool jpeg = bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0;
    if (n == 0 || !jpeg || pictureHeaderSize(bytes) || bytes.size() > kMaxPictureFileBytes) break;
  }
  return checkedPictureSize(file, bytes);
}

cv::Mat readPicture(const std::filesystem::path& file, int flags) {
  return decodePicture(file, readWholeFile(file, kMaxPictureFileBytes), flags);
}

cv::Mat decodePicture(const std::filesystem::path& file, std::string_view bytes, int flags) {
  const cv::Size size = checkedPictureSize(file, bytes);
  // A file cut short would have the decoder print its complaint itself.
  const bool png = bytes[0] == '\x89';
  if ((png && bytes.rfind("IEND") == std::string_view::npos) ||
      (bytes[0] == '\xFF' && bytes.rfind("\xFF\xD9") == std::string_view::npos))
    throw std::runtime_error(fmt::format("{}: the picture is cut short (no {} marker)", file.string(),
                                         png ? "IEND" : "end-of-image"));
  cv::Mat image;
  try {
    image = cv::imdecode(cv::Mat(1, int(bytes.size()), CV_8U, const_cast<char*>(bytes.data())), flags);
  } catch (const cv::Exception&) {
  }
  if (image.empty()) throw std::runtime_error(file.string() + ": the picture's data cannot be decoded");
  // The data may not hold a larger picture than the header promised (turned
  // by its orientation tag, a picture keeps its sides).
  if (std::max(image.cols, image.rows) > std::max(size.width, size.height) ||
      std::min(image.cols, image.rows) > std::min(size.width, size.height))
    throw std::runtime_error(fmt::format("{}: the header says {}x{} pixels, the data holds {}x{}", file.string(),
                                         size.width, size.height, image.cols, image.rows));
  return image;
}

std::string problemWithout(const std::exception& error, const std::filesystem::path& file) {
  std::string_view what = error.what();
  if (const std::string prefix = file.string() + ": "; what.substr(0, prefix.size()) == prefix)
    what.remove_prefix(prefix.size());
  return std::string(what);
}

}  // namespace platform::vision
