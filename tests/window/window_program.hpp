#pragma once
// The arbook program run in a process of its own (one window per process).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace windowtest {

// Runs the program; gives its exit status and what it wrote to stderr.
inline int runProgram(const std::string& args, std::string& err, const std::string& environment = "") {
  const std::string command = environment + " " + ARBOOK_PROGRAM + " " + args + " 2>&1 >/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::array<char, 512> buf{};
  err.clear();
  while (fgets(buf.data(), buf.size(), p)) err += buf.data();
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace windowtest
