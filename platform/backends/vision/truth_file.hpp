#pragma once
// The truth file of a folder of the user's own pictures: which page each
// picture shows and where its four corners are, so the tracker can be
// measured on real photographs (see docs/tracking.md, "Measuring on your own
// photographs"). CSV, one line a page seen in a picture:
//
//   picture,page,x1,y1,x2,y2,x3,y3,x4,y4   (corners clockwise from the page's top left)
//   picture                                (a picture with no page)
#include <array>
#include <cstdint>
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace platform::vision {

inline constexpr std::uintmax_t kMaxTruthFileBytes = 4u << 20;  // 4 MiB
inline constexpr int kMaxTruthPictures = 100000;
inline constexpr double kMaxTruthCoordinate = 100000.0;  // pixels, either way from the picture's corner

struct TruthPage {
  std::string page;
  std::array<cv::Point2f, 4> corners{};  // picture pixels, clockwise from the page's top left
  int line = 0;                          // where the file says so
};

struct TruthPicture {
  std::string file;              // a file name in the truth file's folder
  std::vector<TruthPage> pages;  // none: the picture shows no page
  int line = 0;                  // its first line
};

// The pictures of a truth file's text, in the file's order; `name` is the
// file named in errors. Throws std::runtime_error "NAME:LINE: what is wrong".
std::vector<TruthPicture> parseTruth(std::string_view text, const std::string& name);
// Reads a truth file (an ordinary file of at most kMaxTruthFileBytes).
std::vector<TruthPicture> loadTruthFile(const std::filesystem::path& file);
// The text of a truth file for `pictures`, as parseTruth reads it.
std::string formatTruth(const std::vector<TruthPicture>& pictures);

}  // namespace platform::vision
