#pragma once
// The subcommands of the command-line program. Each lives in a file of its
// own and adds itself to the parser with one `add...Command` function.
#include <functional>
#include <ostream>
#include <string>

#include "apps/arbook/cli.hpp"

namespace CLI {
class App;
}

namespace arbook {

struct Command {
  CLI::App* command;                                   // the parsed subcommand
  std::function<int(std::ostream&, std::ostream&)> run;  // runs it once parsed; returns the exit status
};

// The content folder when none is given: $ARBOOK_CONTENT, else the bundled one.
std::string defaultContent();

Command addRunCommand(CLI::App& app);
Command addPagesCommand(CLI::App& app);
// `pages print`, under the `pages` command.
Command addPagesPrintCommand(CLI::App& pages);
// `calibrate --board-pdf`: the chessboard to print; returns the exit status.
int writeBoardPdf(const std::string& file, int cols, int rows, double squareMm, std::ostream& out,
                  std::ostream& err);
Command addCalibrateCommand(CLI::App& app);
Command addTrackingReportCommand(CLI::App& app);
Command addCheckCommand(CLI::App& app);
Command addPlayCommand(CLI::App& app);
Command addClassesCommand(CLI::App& app);
Command addScenesCommand(CLI::App& app);

}  // namespace arbook
