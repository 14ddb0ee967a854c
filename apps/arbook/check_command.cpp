/*
 * Adds the `check` subcommand, which checks a content folder and prints what it finds. The parser
 * writes into one shared CheckOptions, and the callback in the returned Command hands that to
 * runCheck after parsing. There the classes are registered, the report is made, and it goes out as
 * text or JSON; its own exit status becomes the command's.
 */
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/check/checker.hpp"
#include "apps/arbook/commands.hpp"
#include "platform/core/content.hpp"

namespace arbook {

namespace {

struct CheckOptions {
  check::Options check;
  bool json = false;
};

int runCheck(const CheckOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
  check::Report report;
  try {
    report = check::checkContent(opt.check);
  } catch (const platform::LoadError& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  } catch (const std::invalid_argument& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  if (opt.json) {
    // A path need not be UTF-8: its invalid bytes are written as U+FFFD.
    out << report.toJson().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    for (const check::Finding& f : report.findings) out << f.line() << '\n';
    out << report.summary() << '\n';
  }
  return report.exitStatus();
}

}  // namespace

Command addCheckCommand(CLI::App& app) {
  // Shared because the parser keeps references to its fields and the callback runs after this
  // function has returned; a local would be gone by then.
  auto opt = std::make_shared<CheckOptions>();
  // Set before the option is added: capture_default_str() records the value the field holds at
  // that moment for the help.
  opt->check.content = defaultContent();
  CLI::App* cmd = app.add_subcommand("check", "Check a content folder without running it and list every finding");
  cmd->add_option("--content", opt->check.content, "Content folder with catalogue.json")->capture_default_str();
  cmd->add_option("--scene", opt->check.scenes,
                  "Check only these scenes (default: every scene and template, and which scenes can be reached)");
  cmd->add_flag("--json", opt->json, "Write the findings as one JSON document");
  cmd->footer(
      "One line per finding: 'error:' or 'warning:', the file, the place in it, what is wrong.\n"
      "Exit status: 0 without errors (warnings allowed), 1 with errors, 2 when the content cannot be read.");
  return {cmd, [opt](std::ostream& out, std::ostream& err) { return runCheck(*opt, out, err); }};
}

}  // namespace arbook
