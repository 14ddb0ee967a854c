/*
 * Splits step lines into words and builds them from lists of slot names.
 */
#include "platform/components/switchboard.hpp"

#include <algorithm>

namespace platform {

std::vector<std::string_view> stepWords(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t begin = line.find_first_not_of(' ', at);
    if (begin == std::string_view::npos) break;
    // The last word has no space after it: find gives npos, which min cuts to the line's length.
    const std::size_t end = std::min(line.find(' ', begin), line.size());
    // A view into the caller's text, which must outlive the result.
    out.push_back(line.substr(begin, end - begin));
    at = end;
  }
  return out;
}

std::string switchLine(bool on, const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ' ';
    out += on ? '+' : '-';
    out += n;
  }
  return out;
}

}  // namespace platform
