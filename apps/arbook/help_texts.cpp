/*
 * Fills in the help of a whole command tree from two fixed tables: what to call an option's value,
 * and the examples under a subcommand. One recursive walk starts at the program itself and goes
 * down through its subcommands. It reaches only what has been added by then, so addHelpTexts has
 * to come after the last add...Command call, as in addCommands.
 */
#include "apps/arbook/help_texts.hpp"

#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <string_view>

namespace arbook {

namespace {

// The value an option takes, by its long name: a rule for each name, the
// same in every subcommand.
const std::map<std::string, std::string, std::less<>>& valueNames() {
  // Built on the first call and kept, since runCli may make the parser more than once. Keys are
  // without dashes, as get_lnames() gives them.
  static const std::map<std::string, std::string, std::less<>> names = {
      {"audio", "OUTPUT"},       {"backgrounds", "DIR"},   {"board", "COLSxROWS"},
      {"board-pdf", "FILE.pdf"}, {"calibration", "FILE"},  {"camera-size", "WxH"},
      {"content", "DIR"},        {"record-video", "FILE.avi|.mp4|.y4m"},
      {"detection", "MODE"},     {"fps", "N"},             {"frames", "N"},
      {"images", "DIR"},         {"level", "LEVEL"},       {"other", "SCENE"},
      {"out", "FILE.pdf"},       {"output", "FILE"},       {"photos", "DIR"},
      {"picture-size", "WxH"},   {"scenario", "FILE"},     {"scene", "SCENE"},
      {"screenshot", "FRAME:FILE"}, {"size", "WxH"},       {"synthetic", "[FILE|hold:PAGE]"},
      {"trace", "FILE"},         {"video", "FILE"},        {"write-y4m", "FILE.y4m"},
  };
  return names;
}

// Two or three lines a user can run as they stand, by subcommand.
const std::map<std::string, std::string, std::less<>>& examples() {
  // Keyed by the subcommand's own name, not its path: `pages print` is found as "print".
  static const std::map<std::string, std::string, std::less<>> text = {
      {"run",
       "  arbook run --scene Leafwise --scenario content/scenarios/Leafwise-tour.scenario\n"
       "  arbook run --scene Fruits --synthetic --frames 600 --trace fruits.jsonl\n"
       "  arbook run --scene Leafwise --video samples/clip.mp4 --record-video seen.avi"},
      {"play",
       "  arbook play --scene Leafwise --synthetic\n"
       "  arbook play --scene Leafwise --list-cameras\n"
       "  arbook play --scenario content/scenarios/interaction-models.scenario --scene Leafwise --size 1080x1920"},
      {"check", "  arbook check\n  arbook check --scene Leafwise --json"},
      {"classes", "  arbook classes\n  arbook classes Activation DeActivation\n  arbook classes --json"},
      {"scenes", "  arbook scenes\n  arbook scenes --json"},
      {"score", "  arbook pages score --scene Leafwise"},
      {"print", "  arbook pages print --scene Leafwise --out leafwise.pdf"},
      {"calibrate",
       "  arbook calibrate --board-pdf board.pdf\n"
       "  arbook calibrate --images samples/calibration --square 25 --output lens.yml"},
      {"tracking-report",
       "  arbook tracking-report --scene Leafwise\n  arbook tracking-report --scene Leafwise --level hard --per-page"},
  };
  return text;
}

void name(CLI::App& app) {
  for (CLI::Option* opt : app.get_options()) {
    // The lookup below calls front(), which needs at least one long name.
    if (opt->get_positional() || opt->get_lnames().empty()) continue;
    const auto it = valueNames().find(opt->get_lnames().front());
    // A flag has type size 0 and takes no value, so it stays as it is even if its name is in the
    // table.
    if (it != valueNames().end() && opt->get_type_size_max() > 0) opt->type_name(it->second);
  }
  if (const auto it = examples().find(app.get_name()); it != examples().end())
    app.footer("\nExamples:\n" + it->second);
  // The filter accepts all because a call without one gives only the subcommands already parsed,
  // and the help is filled in before parsing.
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) name(*sub);
}

}  // namespace

void addHelpTexts(CLI::App& app) { name(app); }

}  // namespace arbook
