#pragma once
// Checks a content folder without running it (`arbook check`, see
// docs/authoring.md): everything loading would refuse, in every file at once,
// and the mistakes that a run would only show as it goes (a handler that
// stops at an empty slot, a page that shows more than it hides, a scene no
// button reaches, ...).
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace arbook::check {

enum class Severity { Warning, Error };

struct Finding {
  Severity severity = Severity::Error;
  std::string kind;       // the kind of finding, a short stable word ("load", "empty-slot", ...)
  std::string file;       // the file, as the content folder's path and its own join
  std::string object;     // object path, when it is about one
  std::string component;  // its class, when it is about a component
  std::string field;      // the field, or the catalogue key ("scenes/Intro", "settings.links.shop")
  std::string message;    // what is wrong, and what the engine would do about it

  // "object 'A/B', component C, field 'f'", "object 'A/B'", "scenes/Intro" or "".
  std::string place() const;
  // "error: FILE: PLACE: MESSAGE", the shape of the loader's own errors.
  std::string line() const;
};

struct Options {
  std::filesystem::path content;
  // Catalogue names of the scenes to check; empty: every scene and template,
  // and what needs the whole catalogue (which scenes can be reached).
  std::vector<std::string> scenes;
};

struct Report {
  std::vector<Finding> findings;
  // Findings that the content's list marks as meant (check-intended.json),
  // each message followed by the reason; they count neither as errors nor as
  // warnings.
  std::vector<Finding> intended;
  int sceneFiles = 0;  // scene files read (two names of one file count once)
  int templates = 0;   // template files read

  int count(Severity severity) const;
  // 0 when no finding is an error, 1 otherwise.
  int exitStatus() const;
  // {"findings": [...], "intended": [...], "errors": N, "warnings": N, "sceneFiles": N, "templates": N}
  nlohmann::json toJson() const;
  // "checked N scene files and N templates: N errors, N warnings", and
  // "(N intended, as check-intended.json says)" when some are.
  std::string summary() const;
};

// The registered classes are those scenes may name: register them first.
// Throws platform::LoadError when the folder's catalogue cannot be read at
// all, std::invalid_argument for a scene name the catalogue does not hold.
Report checkContent(const Options& options);

}  // namespace arbook::check
