/*
 * Builds the text of load errors: the line for one problem, and short quotes of raw text or JSON
 * values. Both kinds of quote end in textExcerpt, which cuts them and replaces bad bytes.
 */
#include "platform/core/load_error.hpp"

#include <fmt/format.h>

namespace platform {

namespace {

using Json = nlohmann::json;

}  // namespace

std::string problemLine(const std::string& file, const LoadProblem& problem) {
  return problem.place.empty() ? fmt::format("{}: {}", file, problem.what)
                               : fmt::format("{}: {}: {}", file, problem.place, problem.what);
}

std::string textExcerpt(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  // Counted in bytes before each character, so a four-byte one begun at byte 59 stays whole and
  // ends at 63.
  while (i < text.size() && out.size() < kMaxExcerpt) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Length of a well-formed UTF-8 sequence starting here, or 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n > 1) {
      if (i + n > text.size()) n = 0;
      for (std::size_t k = 1; n && k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = 0;
    }
    if (n == 0 || (n == 1 && c < 0x20)) {
      // Only the first byte of a bad sequence is replaced; the next is judged afresh.
      out += '?';
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  if (i < text.size()) out += "...";
  return out;
}

std::string jsonExcerpt(const nlohmann::json& value) {
  // Only the first part of a large value is written out.
  if (value.is_object() || value.is_array()) {
    std::string s = value.is_object() ? "{" : "[";
    for (const auto& [k, v] : value.items()) {
      // Strictly past the limit, so that textExcerpt still finds something to cut and adds its
      // dots.
      if (s.size() > kMaxExcerpt) break;
      if (s.size() > 1) s += ", ";
      if (value.is_object()) s += Json(k).dump(-1, ' ', false, Json::error_handler_t::replace) + ": ";
      s += jsonExcerpt(v);
    }
    s += value.is_object() ? "}" : "]";
    return textExcerpt(s);
  }
  return textExcerpt(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace platform
