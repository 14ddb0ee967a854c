/*
 * Turns the command line into one exit status. Each add function registers a subcommand and
 * returns a Command whose closure holds that subcommand's options. Parsing fills the options, and
 * then the Command whose subcommand was parsed is run.
 */
#include "apps/arbook/cli.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <vector>

#include "apps/arbook/commands.hpp"
#include "apps/arbook/version.hpp"

namespace arbook {

std::string defaultContent() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("ARBOOK_CONTENT"); env && *env) return env;
  return ARBOOK_DEFAULT_CONTENT;
}

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Named here, so help reads "arbook" however the program was started.
  CLI::App app{"arbook: the picture-book companion app", "arbook"};
  app.set_version_flag("--version", fmt::format("arbook {} (commit {})", version(), buildCommit()),
                       "Print the version and the commit it was built from, and exit");
  // Exactly one subcommand, so the loop at the end finds one to run.
  app.require_subcommand(1);
  // One line per subcommand; each lives in its own file.
  std::vector<Command> commands;
  commands.push_back(addRunCommand(app));
  commands.push_back(addPagesCommand(app));
  commands.push_back(addCalibrateCommand(app));
  commands.push_back(addTrackingReportCommand(app));
  commands.push_back(addPlayCommand(app));
  commands.push_back(addClassesCommand(app));
  commands.push_back(addCheckCommand(app));

  // Help and version requests arrive as exceptions derived from ParseError, so they must be caught
  // before it or they would be reported as errors.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kOk;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << '\n';
    return kOk;
  } catch (const CLI::ParseError& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  for (const Command& c : commands)
    if (c.command->parsed()) return c.run(out, err);
  return kBadInput;
}

}  // namespace arbook
