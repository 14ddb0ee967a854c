#pragma once
// The engine's log: levels, a console sink, and observers (trace, tests).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spdlog {
class logger;
}

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };
std::string_view levelName(LogLevel level);

class Log {
 public:
  Log();
  ~Log();
  void write(LogLevel level, std::string_view message);
  void info(std::string_view m) { write(LogLevel::Info, m); }
  void warn(std::string_view m) { write(LogLevel::Warning, m); }
  void error(std::string_view m) { write(LogLevel::Error, m); }

  // Console output can be silenced (tests) or raised to show debug lines.
  void setConsoleLevel(LogLevel level);
  void setConsole(bool on) { console_ = on; }
  // Called for every line after it is recorded (the engine forwards to observers).
  void setListener(std::function<void(LogLevel, std::string_view)> listener) { listener_ = std::move(listener); }

  struct Entry {
    LogLevel level;
    std::string message;
  };
  // Everything written since the last clear, for expectations and tests.
  const std::vector<Entry>& entries() const { return entries_; }
  bool contains(std::string_view message) const;
  int count(std::string_view message) const;
  void clear() { entries_.clear(); }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::vector<Entry> entries_;
  std::function<void(LogLevel, std::string_view)> listener_;
  bool console_ = true;
};

}  // namespace platform
