/*
 * Checks web addresses and passes accepted ones to the installed opener. A refused address leaves
 * a log error but no record, whereas an accepted one is recorded before the opener runs, so a
 * failed opening is on record too.
 */
#include "platform/services/links.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/runtime/engine.hpp"

extern char** environ;

namespace platform {

bool isWebAddress(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://")) rest = url.substr(8);
  else if (url.starts_with("http://")) rest = url.substr(7);
  else return false;
  // Read as unsigned, because UTF-8 bytes above 0x7f could be negative as plain char and would
  // then count as control characters.
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7f) return false;
  const std::size_t hostEnd = rest.find_first_of("/?#");
  const std::string_view host = rest.substr(0, hostEnd);
  return !host.empty() && host.front() != '@' && host.front() != ':';
}

bool Links::open(std::string_view url) {
  if (!isWebAddress(url)) {
    engine_.log().error(fmt::format("refused to open '{}': only http and https addresses are opened", url));
    return false;
  }
  engine_.record("url", {{"url", url}});
  // Having no opener counts as success.
  if (!opener_) return true;
  const bool ok = opener_(std::string(url));
  if (!ok) engine_.log().warn(fmt::format("could not open '{}'", url));
  return ok;
}

bool openWithDesktop(const std::string& url) {
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  // Blocks the caller until xdg-open exits, and reaps the child process.
  if (waitpid(pid, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
