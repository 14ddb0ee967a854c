/*
 * Draws a picture from a string: the key is hashed into the seed of one cv::RNG, which is handed
 * by reference through the helpers. Each number drawn moves it on, so adding, dropping or
 * reordering a draw changes what is painted after it. Shapes look up the grey level already under
 * their centre before picking a colour. The label takes no random numbers and affects only the
 * banner.
 */
#include "platform/backends/vision/page_art.hpp"

#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace platform::vision {

// Bytes are taken as unsigned so that values above 127 do not sign-extend, and the product wraps
// at 64 bits. Passing an earlier result as `hash` continues it. Cache files store these values, so
// a change here makes them all miss.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

namespace {

// A colour with a luminance far from `avoid`, so that shapes keep their
// edges in the grey picture the tracker works on.
cv::Scalar colourAwayFrom(cv::RNG& rng, int avoid) {
  // For an `avoid` of 128 this accepts 0 to 58 and 198 to 255. No `avoid` in 0 to 255 leaves fewer
  // than 117 choices, so the loop ends quickly.
  int lum = 0;
  do lum = rng.uniform(0, 256);
  while (std::abs(lum - avoid) < 70);
  cv::Mat hsv(1, 1, CV_8UC3, cv::Scalar(rng.uniform(0, 180), rng.uniform(60, 256), 255));
  cv::Mat bgr;
  cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
  const cv::Vec3b c = bgr.at<cv::Vec3b>(0, 0);
  const double l = 0.114 * c[0] + 0.587 * c[1] + 0.299 * c[2];
  // One factor for all three channels keeps the hue while moving the weighted sum towards `lum`:
  // from 100 to 150 it is 1.5.
  const double k = l > 0 ? lum / l : 0.0;
  return cv::Scalar(std::min(255.0, c[0] * k), std::min(255.0, c[1] * k), std::min(255.0, c[2] * k));
}

int luminance(const cv::Mat& art, cv::Point p) {
  // Shape centres may lie outside the picture, so the nearest edge pixel answers for them.
  p.x = std::clamp(p.x, 0, art.cols - 1);
  p.y = std::clamp(p.y, 0, art.rows - 1);
  const cv::Vec3b c = art.at<cv::Vec3b>(p);
  return int(0.114 * c[0] + 0.587 * c[1] + 0.299 * c[2]);
}

void drawShape(cv::Mat& art, cv::RNG& rng, int scale) {
  const cv::Point centre(rng.uniform(-scale / 2, art.cols + scale / 2), rng.uniform(40, art.rows + scale / 2));
  const cv::Scalar colour = colourAwayFrom(rng, luminance(art, centre));
  const int kind = rng.uniform(0, 5);
  const double turn = rng.uniform(0.0, CV_2PI);
  switch (kind) {
    case 0: {  // ellipse
      cv::ellipse(art, centre, cv::Size(rng.uniform(scale / 3, scale), rng.uniform(scale / 4, scale)),
                  turn * 180 / CV_PI, 0, 360, colour, cv::FILLED, cv::LINE_8);
      break;
    }
    case 1:    // irregular polygon
    case 2: {  // star
      // The upper bound of uniform is exclusive: 3 to 6 corners, or 5 to 8 tips with as many inner
      // points between them.
      const int n = kind == 1 ? rng.uniform(3, 7) : rng.uniform(5, 9) * 2;
      std::vector<cv::Point> pts;
      for (int i = 0; i < n; ++i) {
        const double a = turn + CV_2PI * i / n + (kind == 1 ? rng.uniform(-0.4, 0.4) : 0.0);
        const double r = kind == 1 ? rng.uniform(scale * 0.4, double(scale)) : (i % 2 ? scale * 0.45 : scale * 1.0);
        pts.emplace_back(centre.x + int(r * std::cos(a)), centre.y + int(r * std::sin(a)));
      }
      cv::fillPoly(art, std::vector<std::vector<cv::Point>>{pts}, colour, cv::LINE_8);
      break;
    }
    case 3: {  // thick stroke
      const cv::Point end(centre.x + int(scale * std::cos(turn)), centre.y + int(scale * std::sin(turn)));
      cv::line(art, centre, end, colour, std::max(2, scale / 6), cv::LINE_8);
      break;
    }
    default: {  // ring
      cv::circle(art, centre, std::max(3, scale / 2), colour, std::max(2, scale / 7), cv::LINE_8);
      break;
    }
  }
}

}  // namespace

cv::Mat drawPageArt(std::string_view key, std::string_view label) {
  cv::RNG rng(fnv1a(key));
  cv::Mat art(kPageArtHeight, kPageArtWidth, CV_8UC3);
  // A soft two-colour wash underneath.
  const cv::Scalar top = colourAwayFrom(rng, 255), bottom = colourAwayFrom(rng, 0);
  for (int y = 0; y < art.rows; ++y) {
    const double t = double(y) / (art.rows - 1);
    // The colours meet in a hard edge: of 400 rows, row 199 (t = 0.499) is the last in `top`.
    art.row(y).setTo(t < 0.5 ? top : bottom);
  }
  // Large, middle and small shapes: corners and texture at several scales.
  for (int i = 0; i < 6; ++i) drawShape(art, rng, rng.uniform(70, 130));
  for (int i = 0; i < 28; ++i) drawShape(art, rng, rng.uniform(22, 55));
  for (int i = 0; i < 90; ++i) drawShape(art, rng, rng.uniform(6, 16));
  // The page's name on a banner at the top.
  cv::rectangle(art, cv::Rect(0, 0, art.cols, 40), cv::Scalar(250, 250, 250), cv::FILLED);
  const std::string text(label);
  double fontScale = 1.0;
  int baseline = 0;
  cv::Size ts = cv::getTextSize(text, cv::FONT_HERSHEY_DUPLEX, fontScale, 2, &baseline);
  if (ts.width > art.cols - 16) {
    // A name 568 pixels wide gets scale 0.5 to fit the 284 available.
    fontScale *= double(art.cols - 16) / ts.width;
    ts = cv::getTextSize(text, cv::FONT_HERSHEY_DUPLEX, fontScale, 2, &baseline);
  }
  cv::putText(art, text, cv::Point((art.cols - ts.width) / 2, 20 + ts.height / 2), cv::FONT_HERSHEY_DUPLEX,
              fontScale, cv::Scalar(20, 20, 20), 2, cv::LINE_8);
  return art;
}

}  // namespace platform::vision
