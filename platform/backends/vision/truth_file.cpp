/*
 * Turns the comma-separated text of a truth file into pictures with their pages' corners, and such
 * pictures back into text. Loading reads the whole file and hands it to the parser, which goes
 * line by line and stops at the first fault with an exception naming the file and line. Lines for
 * the same picture are gathered into one entry, even with other pictures between them. Formatting
 * does no checking, so its text reads back only if names and corners keep the parser's rules.
 */
#include "platform/backends/vision/truth_file.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/core/file_read.hpp"

namespace platform::vision {

namespace {

// The result is a view into the caller's text. A carriage return is dropped at the back only,
// which is enough for files with CRLF line ends.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// There is no quoting, so a name cannot hold a comma. "a,,b" gives three fields, the middle one
// empty.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (;;) {
    const auto comma = line.find(',');
    out.push_back(trimmed(line.substr(0, comma)));
    if (comma == std::string_view::npos) return out;
    line.remove_prefix(comma + 1);
  }
}

// A file name that stays in the folder: no separator, not "." or "..".
bool plainName(std::string_view s) {
  return !s.empty() && s != "." && s != ".." && s.find_first_of("/\\") == std::string_view::npos &&
         s.find('\0') == std::string_view::npos;
}

// Shoelace formula: a 10 by 20 rectangle sums to 400 either way round and gives 200. Corners in a
// crossed order partly or wholly cancel out.
double polygonArea(const std::array<cv::Point2f, 4>& c) {
  double a = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& p = c[i];
    const auto& q = c[(i + 1) % 4];
    a += double(p.x) * q.y - double(q.x) * p.y;
  }
  return std::abs(a) / 2;
}

}  // namespace

std::vector<TruthPicture> parseTruth(std::string_view text, const std::string& name) {
  std::vector<TruthPicture> out;
  // Positions, not pointers, because out moves its entries as it grows.
  std::map<std::string, std::size_t, std::less<>> index;  // picture -> its entry in out
  std::set<std::pair<std::string, std::string>> seen;     // picture and page
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    const auto fail = [&](const std::string& what) {
      throw std::runtime_error(fmt::format("{}:{}: {}", name, number, what));
    };
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    const auto f = fields(line);
    // Both "a.jpg" and "a.jpg," say that the picture has no page.
    const bool noPage = f.size() == 1 || (f.size() == 2 && f[1].empty());
    if (!noPage && f.size() != 10)
      fail(fmt::format("expected picture,page and 8 corner coordinates (x1,y1 to x4,y4), or a picture alone for one "
                       "with no page; found {} fields",
                       f.size()));
    const std::string picture(f[0]);
    if (!plainName(picture)) fail(fmt::format("'{}' is not a picture's file name in the truth file's folder", picture));
    auto [at, added] = index.try_emplace(picture, out.size());
    if (added) {
      if (out.size() >= std::size_t(kMaxTruthPictures)) fail(fmt::format("more than {} pictures", kMaxTruthPictures));
      out.push_back({picture, {}, number});
    }
    TruthPicture& entry = out[at->second];
    // An entry from an earlier line is empty only if that line had no page, since a line with a
    // page either adds it or throws.
    const bool hadNone = !added && entry.pages.empty();
    if (noPage) {
      if (!added)
        fail(fmt::format("picture '{}' is already on line {}{}", picture, entry.line,
                         hadNone ? "" : " with a page: a picture with pages has no line without one"));
      continue;
    }
    if (hadNone) fail(fmt::format("picture '{}' is on line {} with no page", picture, entry.line));
    TruthPage page;
    page.page = std::string(f[1]);
    page.line = number;
    if (!seen.emplace(picture, page.page).second)
      fail(fmt::format("page '{}' of picture '{}' is given twice", page.page, picture));
    for (std::size_t i = 0; i < 8; ++i) {
      const std::string_view v = f[2 + i];
      double d = 0;
      // from_chars stops at the first character it cannot use, so "12px" is caught by ptr falling
      // short of the end. It also accepts "inf" and "nan", hence the test for finite values.
      const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
      if (v.empty() || ec != std::errc() || ptr != v.data() + v.size() || !std::isfinite(d) ||
          std::abs(d) > kMaxTruthCoordinate)
        fail(fmt::format("{}{} '{}' is not a number of pixels from -{:g} to {:g}", i % 2 ? 'y' : 'x', i / 2 + 1, v,
                         kMaxTruthCoordinate, kMaxTruthCoordinate));
      (i % 2 ? page.corners[i / 2].y : page.corners[i / 2].x) = float(d);
    }
    if (polygonArea(page.corners) < 1.0) fail("the four corners enclose no area");
    entry.pages.push_back(std::move(page));
  }
  return out;
}

std::vector<TruthPicture> loadTruthFile(const std::filesystem::path& file) {
  return parseTruth(readWholeFile(file, kMaxTruthFileBytes), file.string());
}

std::string formatTruth(const std::vector<TruthPicture>& pictures) {
  std::string out = "# picture,page,x1,y1,x2,y2,x3,y3,x4,y4 (corners clockwise from the page's top left, pixels)\n";
  for (const auto& p : pictures) {
    if (p.pages.empty()) out += p.file + '\n';
    for (const auto& page : p.pages) {
      out += fmt::format("{},{}", p.file, page.page);
      for (const auto& c : page.corners) out += fmt::format(",{:.2f},{:.2f}", c.x, c.y);
      out += '\n';
    }
  }
  return out;
}

}  // namespace platform::vision
