#pragma once
// Findings that the content marks as intended: a book that leaves its models
// on by design, a demo scene that no button opens. They are listed in the
// content folder's "check-intended.json" with the reason, and `arbook check`
// sets them apart, so that a new mistake stands out in a clean report.
//
//   {"intended": [
//     {"kind": "page-switch", "file": "scenes/Age3to6.json", "object": "Pages/*",
//      "why": "the ages 3-to-6 book leaves its animals on when their page is lost"}]}
//
// An entry names the finding's kind and file (inside the content folder), and
// may narrow it by object path and field, where '*' stands for any text. An
// entry that matches no finding of a whole check is itself reported, so the
// list cannot go stale unseen.
#include <filesystem>
#include <string>

#include "apps/arbook/check/checker.hpp"

namespace arbook::check {

inline constexpr const char* kIntendedFile = "check-intended.json";

// Moves the findings that `content`'s list marks as intended from
// `report.findings` to `report.intended`. A list that cannot be read, or an
// entry that is not one, becomes an error finding of its own; with
// `wholeCheck`, an entry that matched nothing becomes a warning.
void setAsideIntended(const std::filesystem::path& content, bool wholeCheck, Report& report);

}  // namespace arbook::check
