/*
 * Turns findings into the text and JSON that a check gives out, and counts them for the exit
 * status. Counts are taken from the findings list on each call, so they follow whatever was moved
 * to the intended list before.
 */
#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "apps/arbook/check/checker.hpp"
#include "apps/arbook/check/intended.hpp"

namespace arbook::check {

using nlohmann::json;

std::string Finding::place() const {
  // Without an object the field stands alone, which suits catalogue keys such as "scenes/Intro"; a
  // component is then not shown.
  if (object.empty()) return field;
  std::string out = fmt::format("object '{}'", object);
  if (!component.empty()) out += ", component " + component;
  if (!field.empty()) out += fmt::format(", field '{}'", field);
  return out;
}

std::string Finding::line() const {
  // An empty place drops its colon as well, giving "error: FILE: MESSAGE".
  const std::string where = place();
  return fmt::format("{}: {}: {}{}", severity == Severity::Error ? "error" : "warning", file,
                     where.empty() ? "" : where + ": ", message);
}

int Report::count(Severity severity) const {
  return static_cast<int>(
      std::count_if(findings.begin(), findings.end(), [&](const Finding& f) { return f.severity == severity; }));
}

// Warnings alone still give 0.
int Report::exitStatus() const { return count(Severity::Error) > 0 ? 1 : 0; }

json Report::toJson() const {
  const auto listOf = [](const std::vector<Finding>& from) {
    // Starting from an explicit array makes an empty list come out as [] and not null.
    json list = json::array();
    for (const Finding& f : from)
      list.push_back({{"severity", f.severity == Severity::Error ? "error" : "warning"},
                      {"kind", f.kind},
                      {"file", f.file},
                      {"object", f.object},
                      {"component", f.component},
                      {"field", f.field},
                      {"message", f.message},
                      {"line", f.line()}});
    return list;
  };
  // Intended findings keep their severity in their own list but are not part of the two totals.
  return {{"findings", listOf(findings)},
          {"intended", listOf(intended)},
          {"errors", count(Severity::Error)},
          {"warnings", count(Severity::Warning)},
          {"sceneFiles", sceneFiles},
          {"templates", templates}};
}

std::string Report::summary() const {
  const int errors = count(Severity::Error);
  const int warnings = count(Severity::Warning);
  // Only a count of exactly 1 is singular, so zero reads "0 errors". One scene file, no templates
  // and two warnings give "checked 1 scene file and 0 templates: 0 errors, 2 warnings".
  return fmt::format("checked {} scene file{} and {} template{}: {} error{}, {} warning{}{}", sceneFiles,
                     sceneFiles == 1 ? "" : "s", templates, templates == 1 ? "" : "s", errors,
                     errors == 1 ? "" : "s", warnings, warnings == 1 ? "" : "s",
                     intended.empty() ? "" : fmt::format(" ({} intended, as {} says)", intended.size(), kIntendedFile));
}

}  // namespace arbook::check
