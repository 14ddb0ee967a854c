/*
 * Ranks known names by how near they are to a mistyped one and words the result as a question.
 * nearestNames lowers the typed text and each name, sorts them into four ranks with a distance in
 * each, and returns the best few in their original spelling. didYouMean turns that list into the
 * tail of an error message, so an empty list adds nothing to it.
 */
#include "apps/arbook/near_names.hpp"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <tuple>

namespace arbook {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Lower case, without the dashes an option starts with.
std::string lowered(std::string_view s) {
  // For text of dashes only, or none, find_first_not_of gives npos; the min cuts that to the size,
  // so the result is empty.
  s.remove_prefix(std::min(s.find_first_not_of('-'), s.size()));
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// Edits (insert, delete, replace, swap of two neighbours) from `a` to `b`.
std::size_t editDistance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size(), m = b.size();
  // Three rows of the table suffice: `row` is for one letter of `a` fewer than `now`, `before` for
  // two fewer, which only the swap case reads.
  std::vector<std::size_t> before(m + 1), row(m + 1), now(m + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= n; ++i) {
    now[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      now[j] = std::min({row[j] + 1, now[j - 1] + 1, row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap costs one edit, so "paly" is 1 from "play"; as two replacements it would be 2,
      // beyond the reach of a four-letter word.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) now[j] = std::min(now[j], before[j - 2] + 1);
    }
    // After both swaps `before` holds the previous row and `row` the one just filled; `now` gets
    // old values, which the next pass overwrites. This is why the result is read from `row`.
    before.swap(row);
    row.swap(now);
  }
  return row[m];
}

}  // namespace

std::vector<std::string> nearestNames(std::string_view typed, const std::vector<std::string>& names,
                                      std::size_t most) {
  const std::string t = lowered(typed);
  if (t.empty()) return {};
  // (rank, distance, name): rank 0 same but for case, 1 a prefix, 2 within
  // reach, 3 holds the typed text.
  std::vector<std::tuple<int, std::size_t, std::string>> near;
  // One edit for up to 4 letters, 2 for 5 to 7, 3 for 8 to 10.
  const std::size_t reach = std::max<std::size_t>(1, (t.size() + 1) / 3);
  for (const std::string& name : names) {
    const std::string n = lowered(name);
    const std::size_t d = editDistance(t, n);
    if (n == t)
      near.emplace_back(0, 0, name);
    else if (t.size() >= 2 && n.starts_with(t))
      near.emplace_back(1, n.size() - t.size(), name);
    else if (d <= reach)
      near.emplace_back(2, d, name);
    else if (t.size() >= 3 && n.find(t) != std::string::npos)
      near.emplace_back(3, n.size() - t.size(), name);
  }
  // Tuples compare by rank, then distance, then name, so equally near names come out in
  // alphabetical order whatever order they were given in.
  std::sort(near.begin(), near.end());
  std::vector<std::string> out;
  for (auto& [rank, distance, name] : near) {
    if (out.size() == most) break;
    // A name listed twice in `names` is suggested once and takes one of the `most` places.
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
  }
  return out;
}

std::string didYouMean(const std::vector<std::string>& near) {
  if (near.empty()) return "";
  std::string out = "; did you mean ";
  for (std::size_t i = 0; i < near.size(); ++i) {
    // The last name is joined with " or ", the ones before it with commas: 'a', 'b' or 'c'.
    if (i > 0) out += i + 1 == near.size() ? " or " : ", ";
    out += "'" + near[i] + "'";
  }
  return out + "?";
}

}  // namespace arbook
