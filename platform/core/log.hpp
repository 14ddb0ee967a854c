#pragma once
// The engine's log: levels, observers (trace, tests), and two spdlog sinks
// behind one logger: the history below and the console.
//
// Memory stays flat however long a run goes: the history keeps the last
// kLogHistory lines in order, and a count per distinct line (up to
// kLogDistinctLines distinct lines; past that, a new line is only counted
// while it is in the history). On the console, a line written many times in
// a row is shown kConsoleRepeats times, then summed up in one line.
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace spdlog {
class logger;
}

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };
std::string_view levelName(LogLevel level);

inline constexpr std::size_t kLogHistory = 1000;
inline constexpr std::size_t kLogDistinctLines = 10000;
inline constexpr int kConsoleRepeats = 3;

class Log {
 public:
  Log();
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  void write(LogLevel level, std::string_view message);
  void info(std::string_view m) { write(LogLevel::Info, m); }
  void warn(std::string_view m) { write(LogLevel::Warning, m); }
  void error(std::string_view m) { write(LogLevel::Error, m); }

  // Console output can be silenced (tests) or raised to show debug lines.
  void setConsoleLevel(LogLevel level);
  void setConsole(bool on);
  // Called for every line after it is recorded (the engine forwards to observers).
  void setListener(std::function<void(LogLevel, std::string_view)> listener) { listener_ = std::move(listener); }

  struct Entry {
    LogLevel level;
    std::string message;
  };
  // The last kLogHistory lines written since the last clear, oldest first.
  const std::deque<Entry>& entries() const { return entries_; }
  // Whether, and how often, `message` was written since the last clear.
  bool contains(std::string_view message) const;
  int count(std::string_view message) const;
  // Lines written at `level` since the last clear.
  int levelCount(LogLevel level) const { return levelCounts_[static_cast<std::size_t>(level)]; }
  void clear();

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  friend class LogHistorySink;
  class ConsoleSink;
  // Called by the history sink for every line the logger takes.
  void record(LogLevel level, std::string_view message);
  void applyConsoleLevel();

  std::shared_ptr<ConsoleSink> console_;
  std::shared_ptr<spdlog::logger> logger_;
  std::deque<Entry> entries_;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> counts_;
  std::array<int, 4> levelCounts_{};
  std::function<void(LogLevel, std::string_view)> listener_;
  bool consoleOn_ = true;
  LogLevel consoleLevel_ = LogLevel::Info;
};

}  // namespace platform
