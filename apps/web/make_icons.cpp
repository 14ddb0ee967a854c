// Makes the web app's icons from one of the content's pictures, at build
// time (run under node): the picture's middle square, scaled to each size.
//
//   make_icons PICTURE OUT_DIR SIZE...     writes OUT_DIR/icon-SIZE.png
//
// Exit status 0, 2 for bad input (one line naming the file and what is wrong).
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "make_icons: usage: make_icons PICTURE OUT_DIR SIZE...\n");
    return 2;
  }
  const cv::Mat picture = cv::imread(argv[1], cv::IMREAD_COLOR);
  if (picture.empty()) {
    std::fprintf(stderr, "make_icons: %s: not a picture that can be read\n", argv[1]);
    return 2;
  }
  const int side = std::min(picture.cols, picture.rows);
  const cv::Mat square = picture(cv::Rect((picture.cols - side) / 2, (picture.rows - side) / 2, side, side));
  for (int i = 3; i < argc; ++i) {
    const std::string_view text = argv[i];
    int size = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (ec != std::errc() || end != text.data() + text.size() || size < 16 || size > 1024) {
      std::fprintf(stderr, "make_icons: size '%s' is not a whole number from 16 to 1024\n", argv[i]);
      return 2;
    }
    cv::Mat icon;
    cv::resize(square, icon, cv::Size(size, size), 0, 0, size < side ? cv::INTER_AREA : cv::INTER_CUBIC);
    const std::filesystem::path out = std::filesystem::path(argv[2]) / ("icon-" + std::string(text) + ".png");
    if (!cv::imwrite(out.string(), icon)) {
      std::fprintf(stderr, "make_icons: %s: cannot be written\n", out.c_str());
      return 2;
    }
  }
  return 0;
}
