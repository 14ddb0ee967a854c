#include "apps/arbook/cli.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "apps/arbook/commands.hpp"
#include "apps/arbook/help_texts.hpp"
#include "apps/arbook/modules.hpp"
#include "apps/arbook/near_names.hpp"
#include "apps/arbook/version.hpp"

namespace arbook {

namespace {

// "arbook", "arbook pages": how a user types the command `app` is.
std::string commandLine(const CLI::App* app) {
  std::string line;
  for (; app; app = app->get_parent()) line = app->get_name() + (line.empty() ? "" : " " + line);
  return line;
}

const CLI::App* subcommandNamed(const CLI::App* app, const std::string& name) {
  for (const CLI::App* sub : app->get_subcommands([](const CLI::App*) { return true; }))
    if (sub->check_name(name)) return sub;
  return nullptr;
}

std::vector<std::string> subcommandNames(const CLI::App* app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app->get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  return names;
}

// The option of `app` (or of a command above it) that `name` ("--scene",
// "-h") names, if any.
const CLI::Option* optionNamed(const CLI::App* app, const std::string& name) {
  for (; app; app = app->get_parent())
    for (const CLI::Option* opt : app->get_options())
      if (!opt->get_positional() && opt->check_name(name)) return opt;
  return nullptr;
}

std::vector<std::string> optionNames(const CLI::App* app) {
  std::vector<std::string> names;
  for (const CLI::Option* opt : app->get_options())
    for (const std::string& n : opt->get_lnames()) names.push_back("--" + n);
  return names;
}

// What a user who typed `argv` got wrong, in one line that names the nearest
// valid names and where the full list is; empty when the walk finds nothing
// wrong (the parser's own message is used then).
std::string explainMistake(const CLI::App& app, int argc, const char* const* argv) {
  const CLI::App* at = &app;
  bool positionals = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.size() > 1 && arg[0] == '-') {
      const std::string name = arg.substr(0, arg.find('='));
      const CLI::Option* opt = optionNamed(at, name);
      if (!opt)
        return fmt::format("'{}' is not an option of {}{} ({} --help lists them)", name, commandLine(at),
                           didYouMean(nearestNames(name, optionNames(at))), commandLine(at));
      // An option whose value may be left out (--synthetic) takes no option as its value.
      const bool valueLeftOut = opt->get_expected_min() == 0 && (i + 1 == argc || argv[i + 1][0] == '-');
      if (opt->get_type_size_max() > 0 && arg.find('=') == std::string::npos && name.starts_with("--") &&
          !valueLeftOut)
        ++i;
      continue;
    }
    if (const CLI::App* sub = subcommandNamed(at, arg)) {
      at = sub;
      positionals = !sub->get_options([](const CLI::Option* o) { return o->get_positional(); }).empty();
      continue;
    }
    if (at->get_require_subcommand_min() > 0)
      return fmt::format("'{}' is not a command of {}{} ({} --help lists them)", arg, commandLine(at),
                         didYouMean(nearestNames(arg, subcommandNames(at))), commandLine(at));
    if (!positionals)
      return fmt::format("{} takes no argument '{}' ({} --help says what it takes)", commandLine(at), arg,
                         commandLine(at));
  }
  if (at->get_require_subcommand_min() > 0) {
    std::string list;
    for (const std::string& n : subcommandNames(at)) list += (list.empty() ? "" : ", ") + n;
    return fmt::format("{} needs a command: {} ({} --help says what each does)", commandLine(at), list,
                       commandLine(at));
  }
  return "";
}

// The subcommand a command line names: its first word that is not an option
// (the program's own options take no value); "" when there is none.
std::string commandWord(int argc, const char* const* argv) {
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
    if (argv[i][0] != '-') return argv[i];
  return "";
}

// Adds to `app` each subcommand whose code is there: a module's once it is
// open (modules.hpp). Gives them in the order of the help.
std::vector<Command> addCommands(CLI::App& app) {
  const VisionModule* vision = visionModule();
  const WindowModule* window = windowModule();
  // One line per subcommand; each lives in its own file.
  std::vector<Command> commands;
  commands.push_back(addRunCommand(app));
  if (vision) {
    Command pages = vision->addPagesCommand(app);
    commands.push_back(vision->addPagesPrintCommand(*pages.command));  // before `pages`, whose own run scores
    commands.push_back(pages);
    commands.push_back(vision->addCalibrateCommand(app));
    commands.push_back(vision->addTrackingReportCommand(app));
  }
  if (window) commands.push_back(window->addPlayCommand(app));
  commands.push_back(addClassesCommand(app));
  if (vision) commands.push_back(vision->addCheckCommand(app));
  commands.push_back(addScenesCommand(app));
  addHelpTexts(app);
  return commands;
}

}  // namespace

std::string defaultContent() {
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("ARBOOK_CONTENT"); env && *env) return env;
  return ARBOOK_DEFAULT_CONTENT;
}

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // A command whose code is in a module opens it first. The others start
  // without the modules; a word the command line does not know opens the
  // vision module (the camera options), and help, or a word still unknown,
  // opens both, so that they name every command and option.
  const std::string word = commandWord(argc, argv);
  const std::string command = word.empty() ? "arbook" : "arbook " + word;
  const bool window = word == "play";
  if ((window || word == "pages" || word == "calibrate" || word == "tracking-report" || word == "check") &&
      !openModules(window, command, err))
    return kBadInput;
  const auto openMore = [&](bool all) { return openModules(all || visionModule(), command, err); };
  for (;;) {
    const bool whole = visionModule() && windowModule();
    // Named here, so help reads "arbook" however the program was started.
    CLI::App app{"arbook: the picture-book companion app", "arbook"};
    app.set_version_flag("--version", fmt::format("arbook {} (commit {})", version(), buildCommit()),
                         "Print the version and the commit it was built from, and exit");
    app.require_subcommand(1);
    const std::vector<Command> commands = addCommands(app);

    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      if (!whole) {
        if (!openMore(true)) return kBadInput;
        continue;
      }
      out << app.help();
      return kOk;
    } catch (const CLI::CallForVersion& e) {
      out << e.what() << '\n';
      return kOk;
    } catch (const CLI::ParseError& e) {
      // An unknown word may be a module's option or command; another
      // mistake (a bad value) is told as it is.
      if (!whole && (dynamic_cast<const CLI::ExtrasError*>(&e) || !subcommandNamed(&app, word))) {
        if (!openMore(false)) return kBadInput;
        continue;
      }
      const std::string mistake = explainMistake(app, argc, argv);
      err << "error: " << (mistake.empty() ? e.what() : mistake) << '\n';
      return kBadInput;
    }
    for (const Command& c : commands) {
      if (!c.command->parsed()) continue;
      // A command with camera options lists the cameras instead of running.
      if (const CLI::Option* list = c.command->get_option_no_throw("--list-cameras"); list && list->count())
        return visionModule()->listCameras(out);
      return c.run(out, err);
    }
    return kBadInput;
  }
}

}  // namespace arbook
