/*
 * Sorts the report's findings into those the content folder's list excuses and those that still
 * count. The list is read and checked first, and its own mistakes are added to the same findings,
 * then every finding is tested against the usable entries. Entries count their matches on the way,
 * which is what lets a whole check report the unused ones at the end. It has to run after the
 * other findings are in the report, since later ones would not be tested.
 */
#include "apps/arbook/check/intended.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "platform/core/content.hpp"

namespace arbook::check {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct Entry {
  std::string place;  // "intended[2]", for messages
  std::string kind, file, object, field, why;
  int matched = 0;
};

// Whether `text` matches `pattern`, where '*' stands for any text (empty
// too) and every other character for itself.
bool matches(std::string_view pattern, std::string_view text) {
  // After a mismatch, the last '*' takes one more character and matching resumes behind it. With
  // "*ab" and "aab", 'b' fails against the second 'a', so the star takes the first 'a' and "ab"
  // then fits.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    // Tested before the plain comparison, so a '*' in the pattern stays a wildcard even where the
    // text has a '*' too.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

void setAsideIntended(const fs::path& content, bool wholeCheck, Report& report) {
  const fs::path file = content / kIntendedFile;
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  const std::string where = file.string();
  const auto problem = [&](std::string field, std::string message) {
    report.findings.push_back(
        {Severity::Error, "intended-list", where, "", "", std::move(field), std::move(message)});
  };
  json doc;
  try {
    doc = platform::readJsonFile(file);
  } catch (const platform::LoadError& e) {
    report.findings.push_back({Severity::Error, "intended-list", where, "", "", "", e.what()});
    return;
  }
  if (!doc.is_object() || !doc.contains("intended") || !doc["intended"].is_array())
    return problem("", "expected an object with a list 'intended' of the findings that are meant");
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < doc["intended"].size(); ++i) {
    const json& e = doc["intended"][i];
    Entry entry;
    entry.place = fmt::format("intended[{}]", i);
    const auto text = [&](const char* key, std::string& into, bool required) {
      if (!e.is_object() || !e.contains(key)) {
        if (required) problem(entry.place, fmt::format("'{}' is missing", key));
        // A left-out optional key is fine and leaves its string empty, which later matches any
        // object or field. An empty text in the file is refused below, so empty means "not given".
        return !required;
      }
      if (!e[key].is_string() || e[key].get_ref<const std::string&>().empty()) {
        problem(entry.place + "." + key, fmt::format("expected a text, found {}", platform::jsonExcerpt(e[key])));
        return false;
      }
      into = e[key].get<std::string>();
      return true;
    };
    // Every key is read, so that one entry's mistakes are all reported.
    bool ok = text("kind", entry.kind, true);
    ok = text("file", entry.file, true) && ok;
    ok = text("why", entry.why, true) && ok;
    ok = text("object", entry.object, false) && ok;
    ok = text("field", entry.field, false) && ok;
    if (ok) entries.push_back(std::move(entry));
  }
  std::vector<Finding> kept;
  for (Finding& f : report.findings) {
    Entry* by = nullptr;
    // Mistakes in the list itself cannot be excused by an entry of that list.
    if (f.kind != "intended-list") {
      // Entries name files relative to the content folder with '/' on every platform, so the
      // finding's path is brought to that form.
      const std::string rel = fs::path(f.file).lexically_relative(content).generic_string();
      for (Entry& e : entries)
        if (e.kind == f.kind && e.file == rel && (e.object.empty() || matches(e.object, f.object)) &&
            (e.field.empty() || matches(e.field, f.field))) {
          by = &e;
          // The first fitting entry takes the finding; a later one that fits the same findings
          // stays at zero matches.
          break;
        }
    }
    if (!by) {
      kept.push_back(std::move(f));
      continue;
    }
    ++by->matched;
    f.message += " (intended: " + by->why + ")";
    report.intended.push_back(std::move(f));
  }
  report.findings = std::move(kept);
  // A check of chosen scenes lacks the findings of the others, so an unmatched entry proves
  // nothing there.
  if (wholeCheck)
    for (const Entry& e : entries)
      if (e.matched == 0)
        report.findings.push_back({Severity::Warning, "intended-list", where, "", "", e.place,
                                   fmt::format("no finding of kind '{}' in '{}' matches this entry: the mistake it "
                                               "excused is gone, remove the entry",
                                               e.kind, e.file)});
}

}  // namespace arbook::check
