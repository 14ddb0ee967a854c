/*
 * Turns the text of a motion file into a list of segments, line by line, and throws with the file
 * name and line number at the first bad line. parseMotion takes a line's leading word, then its
 * frame count, then its key=value settings, which field maps to the members of a Placement. A show
 * or empty line becomes one segment, while a random line is expanded here into short runs drawn
 * from a seeded generator. loadMotionFile reads the file and passes its text on.
 */
#include "platform/backends/vision/motion_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <opencv2/core.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/core/file_read.hpp"

namespace platform::vision {

namespace {

// Gives a pointer into `p`, or null for an unknown key, which is how the parser recognises one.
// The start, the end and the random placements are all written through it, so a new key needs one
// entry here; its limits are checked separately in parseMotion.
double* field(Placement& p, std::string_view key) {
  if (key == "coverage") return &p.coverage;
  if (key == "tilt") return &p.tilt;
  if (key == "direction") return &p.tiltDirection;
  if (key == "turn") return &p.turn;
  if (key == "x") return &p.x;
  if (key == "y") return &p.y;
  if (key == "light") return &p.light;
  if (key == "blur") return &p.blur;
  if (key == "noise") return &p.noise;
  if (key == "hand") return &p.hand;
  if (key == "bend") return &p.bend;
  if (key == "glare") return &p.glare;
  if (key == "motion") return &p.motion;
  if (key == "motion-direction") return &p.motionDirection;
  if (key == "defocus") return &p.defocus;
  if (key == "warmth") return &p.warmth;
  if (key == "shot") return &p.shot;
  if (key == "jpeg") return &p.jpeg;
  return nullptr;
}

struct Range {
  double low, high;
};

}  // namespace

// `seed` goes in and out: the caller's value starts the generator, and a seed line overwrites it,
// so afterwards it holds the last seed read. `pages` lists the names a show line may use and a
// random line draws from.
std::vector<MotionSegment> parseMotion(std::string_view text, const std::string& name,
                                       const std::vector<std::string>& pages, std::uint64_t& seed) {
  std::istringstream in{std::string(text)};
  std::vector<MotionSegment> out;
  std::string line;
  int number = 0;
  long total = 0;  // frames asked for so far
  cv::RNG rng(seed);
  while (std::getline(in, line)) {
    ++number;
    const auto fail = [&](const std::string& what) {
      throw std::runtime_error(fmt::format("{}:{}: {}", name, number, what));
    };
    // The comment is cut before any word is read, so a line holding nothing else counts as blank
    // but still advances the line number.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    // from_chars stops at the first character it cannot use and would accept "12abc" as 12, hence
    // the separate test for digits only. That test also refuses a minus sign.
    const auto readCount = [&](std::string_view what) {
      std::string n;
      long v = 0;
      if (!(words >> n) || std::from_chars(n.data(), n.data() + n.size(), v).ec != std::errc() ||
          n.find_first_not_of("0123456789") != std::string::npos || v < 1 || v > kMaxMotionFrames)
        fail(fmt::format("{} needs a number of frames from 1 to {}", what, kMaxMotionFrames));
      // Each count is limited before it is added and the sum is checked at once, so `total` stays
      // small enough not to overflow however many lines follow.
      total += v;
      if (total > kMaxMotionFrames)
        fail(fmt::format("the motion file asks for more than {} frames in all", kMaxMotionFrames));
      return int(v);
    };
    if (word == "seed") {
      std::string n, rest;
      std::uint64_t s = 0;
      if (!(words >> n) || (words >> rest) || n.find_first_not_of("0123456789") != std::string::npos ||
          std::from_chars(n.data(), n.data() + n.size(), s).ec != std::errc())
        fail("seed needs a whole number from 0 to 18446744073709551615");
      seed = s;
      // Restarts the generator, so only random lines below this one are affected; segments already
      // drawn stay as they are.
      rng = cv::RNG(s);
      continue;
    }
    if (word != "show" && word != "empty" && word != "random")
      fail("unknown word '" + word + "' (expected show, empty, random or seed)");
    const std::string kind = word;
    std::string page;
    if (kind == "show") {
      if (!(words >> page)) fail("show needs a page name");
      if (std::find(pages.begin(), pages.end(), page) == pages.end())
        fail("the scene has no page named '" + page + "'");
    }
    const int frames = readCount(kind);
    // key=value or key=from..to
    Placement from, to;
    // Used by random lines only. A key on the line replaces its range here or adds one; keys in
    // neither place keep the default of Placement.
    std::map<std::string, Range> ranges{{"coverage", {0.1, 0.6}}, {"tilt", {0, 40}},  {"direction", {0, 180}},
                                        {"turn", {-30, 30}},      {"x", {-0.8, 0.8}}, {"y", {-0.8, 0.8}},
                                        {"light", {0.7, 1.3}},    {"blur", {0, 1}},   {"noise", {0, 4}},
                                        {"hand", {0, 0}}};
    while (words >> word) {
      const auto eq = word.find('=');
      if (eq == std::string::npos) fail("expected key=value, found '" + word + "'");
      const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
      if (!field(from, key)) fail("unknown key '" + key + "'");
      // "0.2..0.5" splits into a = 0.2 and b = 0.5; a value without dots sets both ends, so it
      // holds still.
      const auto dots = value.find("..");
      double a = 0, b = 0;
      const auto parse = [&](const std::string& s, double& v) {
        char* end = nullptr;
        v = std::strtod(s.c_str(), &end);
        // strtod reads an empty string as 0 without complaint, so "tilt=" and "tilt=5.." need the
        // empty test. It also accepts "nan" and "inf"; a NaN would pass the limits below, since
        // its comparisons are false.
        if (s.empty() || *end != '\0' || !std::isfinite(v)) fail("'" + word + "': not a number");
      };
      parse(value.substr(0, dots), a);
      b = a;
      if (dots != std::string::npos) parse(value.substr(dots + 2), b);
      // Both ends are checked in each of these limits. The angles turn, direction and
      // motion-direction have none beyond being finite.
      if (key == "coverage" && (a <= 0 || b <= 0 || a > 4 || b > 4)) fail("coverage must lie in (0, 4]");
      if (key == "tilt" && (std::abs(a) > 85 || std::abs(b) > 85)) fail("tilt must lie within 85 degrees");
      if (key == "hand" && (a < 0 || b < 0 || a > 1 || b > 1)) fail("hand must lie in [0, 1]");
      if ((key == "glare" || key == "bend") && (a < 0 || b < 0 || a > 1 || b > 1)) fail(key + " must lie in [0, 1]");
      if (key == "warmth" && (std::abs(a) > 1 || std::abs(b) > 1)) fail("warmth must lie in [-1, 1]");
      if (key == "jpeg" && (a < 0 || b < 0 || a > 100 || b > 100)) fail("jpeg must lie in [0, 100]");
      if ((key == "motion" || key == "defocus" || key == "shot") && (a < 0 || b < 0 || a > 50 || b > 50))
        fail(key + " must lie in [0, 50]");
      if ((key == "blur" || key == "noise" || key == "light") && (a < 0 || b < 0)) fail(key + " must not be negative");
      if (key == "blur" && (a > kMaxMotionBlur || b > kMaxMotionBlur))
        fail(fmt::format("blur must lie in [0, {}] pixels", kMaxMotionBlur));
      if (key == "noise" && (a > kMaxMotionNoise || b > kMaxMotionNoise))
        fail(fmt::format("noise must lie in [0, {}] grey levels", kMaxMotionNoise));
      if (key == "light" && (a > kMaxMotionLight || b > kMaxMotionLight))
        fail(fmt::format("light must lie in [0, {}]", kMaxMotionLight));
      if ((key == "x" || key == "y") && (std::abs(a) > kMaxMotionOffset || std::abs(b) > kMaxMotionOffset))
        fail(fmt::format("{} must lie within {}", key, kMaxMotionOffset));
      *field(from, key) = a;
      *field(to, key) = b;
      // Sorted for the random draw: "tilt=40..0" draws from 0 to 40, while a show line runs from
      // 40 down to 0. A key given twice keeps its last value.
      ranges[key] = {std::min(a, b), std::max(a, b)};
    }
    // Settings on an empty line are still checked, but the segment takes only the frame count.
    if (kind == "empty") {
      MotionSegment m;
      m.frames = frames;
      out.push_back(m);
    } else if (kind == "show") {
      MotionSegment m;
      m.frames = frames;
      m.pages = {page};
      m.from = {from};
      m.to = {to};
      out.push_back(m);
    } else {
      // Runs of 12 frames, each a random page held with a small drift.
      if (pages.empty()) fail("random needs a scene with pages");
      // The last run takes what is left: 30 frames become runs of 12, 12 and 6, so the segments
      // add up to the count asked for.
      for (int left = frames; left > 0; left -= 12) {
        MotionSegment m;
        m.frames = std::min(12, left);
        m.pages = {pages[std::size_t(rng.uniform(0, int(pages.size())))]};
        Placement a;
        // The map is walked in key order, so the order of keys on the line does not change the
        // result. Each range uses up one draw even when its ends are equal; adding a key such as
        // glare therefore shifts the numbers drawn after it. A draw of 0.25 for tilt in 0 to 40
        // gives 10.
        for (const auto& [key, r] : ranges) *field(a, key) = r.low + (r.high - r.low) * rng.uniform(0.0, 1.0);
        Placement b = a;
        // Only turn, x and y drift, by at most 3 for turn and 0.1 for the others; everything else
        // is the same at both ends of the run.
        b.turn += rng.uniform(-3.0, 3.0);
        b.x = std::clamp(a.x + rng.uniform(-0.1, 0.1), -1.0, 1.0);
        b.y = std::clamp(a.y + rng.uniform(-0.1, 0.1), -1.0, 1.0);
        m.from = {a};
        m.to = {b};
        out.push_back(m);
      }
    }
  }
  // A file with nothing but comments and seed lines ends here; the message has no line number
  // because no single line is at fault.
  if (out.empty()) throw std::runtime_error(name + ": the motion file has no show, empty or random line");
  return out;
}

std::vector<MotionSegment> loadMotionFile(const std::filesystem::path& file, const std::vector<std::string>& pages,
                                          std::uint64_t& seed) {
  // The path doubles as the name that parse errors begin with.
  return parseMotion(readWholeFile(file, kMaxMotionFileBytes), file.string(), pages, seed);
}

}  // namespace platform::vision
