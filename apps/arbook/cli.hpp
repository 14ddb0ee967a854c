#pragma once
#include <ostream>

namespace arbook {

// Exit statuses of the command-line program.
enum ExitStatus { kOk = 0, kExpectationFailed = 1, kBadInput = 2 };

// Runs the command line; output goes to `out`, errors to `err`.
int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace arbook
