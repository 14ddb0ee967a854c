/*
 * Sends each message through one logger to two sinks, the history first and the console second.
 * The history sink hands a line to record(), which stores it, counts it and calls the listener;
 * only then does the console sink print it or fold it into a run of repeats. A line the listener
 * writes therefore reaches the console before the line that caused it. The console level is set on
 * the console sink alone, so silencing it leaves history, counts and listener complete.
 */
#include "platform/core/log.hpp"

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

constexpr spdlog::level::level_enum toSpdlog(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

// Folds spdlog's wider range into four levels: critical becomes Error and trace becomes Debug.
constexpr LogLevel fromSpdlog(spdlog::level::level_enum level) {
  if (level >= spdlog::level::err) return LogLevel::Error;
  if (level == spdlog::level::warn) return LogLevel::Warning;
  if (level == spdlog::level::info) return LogLevel::Info;
  return LogLevel::Debug;
}

std::string_view payload(const spdlog::details::log_msg& msg) {
  return {msg.payload.data(), msg.payload.size()};
}

}  // namespace

std::string_view levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

// Every line, at every level, into the log's history and to its listener. A
// listener may write to the log itself, so this sink takes no lock: like the
// engine it belongs to, it is written from one thread.
class LogHistorySink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 public:
  explicit LogHistorySink(Log& log) : log_(log) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override { log_.record(fromSpdlog(msg.level), payload(msg)); }
  void flush_() override {}

 private:
  Log& log_;
};

// The console: standard error in colour, a line written many times in a row
// shown kConsoleRepeats times and then summed up in one line.
class Log::ConsoleSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  ConsoleSink() : out_(spdlog::color_mode::automatic) { out_.set_pattern("[%^%l%$] %v"); }
  ~ConsoleSink() override {
    // The base class locks only around its public calls, so the destructor takes the lock itself
    // before summing up a run still open.
    std::lock_guard lock(mutex_);
    endRepeats();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const std::string_view line = payload(msg);
    if (repeats_ > 0 && msg.level == lastLevel_ && line == lastLine_) {
      // With a limit of 3, five equal lines print three times; the fourth and fifth only raise
      // repeats_, and the next different line first brings out a summary of 2 more.
      if (++repeats_ > kConsoleRepeats) return;
    } else {
      endRepeats();
      lastLine_ = line;
      lastLevel_ = msg.level;
      repeats_ = 1;
    }
    out_.log(msg);
  }
  void flush_() override { out_.flush(); }
  // Formatting happens in out_, so a pattern set on this sink has to be passed on to take effect.
  void set_pattern_(const std::string& pattern) override { out_.set_pattern(pattern); }
  void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override { out_.set_formatter(std::move(formatter)); }

 private:
  void endRepeats() {
    if (repeats_ > kConsoleRepeats) {
      const std::string summary = fmt::format("(the line above came {} more times)", repeats_ - kConsoleRepeats);
      const auto level = lastLevel_ >= spdlog::level::warn ? lastLevel_ : spdlog::level::info;
      out_.log(spdlog::details::log_msg("arbook", level, summary));
    }
    repeats_ = 0;
    lastLine_.clear();
  }

  // The unlocked variant is enough, since log calls reach it with this sink's mutex held.
  spdlog::sinks::stderr_color_sink_st out_;
  // The line last shown, and how often it came since.
  std::string lastLine_;
  spdlog::level::level_enum lastLevel_ = spdlog::level::info;
  int repeats_ = 0;
};

Log::Log() : console_(std::make_shared<ConsoleSink>()) {
  logger_ = std::make_shared<spdlog::logger>(
      "arbook", spdlog::sinks_init_list{std::make_shared<LogHistorySink>(*this), console_});
  // A new spdlog logger starts at info, which would drop debug lines before the history saw them.
  logger_->set_level(spdlog::level::debug);
  applyConsoleLevel();
}

Log::~Log() = default;

void Log::setConsoleLevel(LogLevel level) {
  consoleLevel_ = level;
  applyConsoleLevel();
}

void Log::setConsole(bool on) {
  consoleOn_ = on;
  applyConsoleLevel();
}

void Log::applyConsoleLevel() { console_->set_level(consoleOn_ ? toSpdlog(consoleLevel_) : spdlog::level::off); }

void Log::write(LogLevel level, std::string_view message) {
  logger_->log(toSpdlog(level), spdlog::string_view_t(message.data(), message.size()));
}

void Log::record(LogLevel level, std::string_view message) {
  entries_.push_back({level, std::string(message)});
  if (entries_.size() > kLogHistory) entries_.pop_front();
  ++levelCounts_[static_cast<std::size_t>(level)];
  // Once the table is full, known lines still count up but new ones get no entry.
  if (auto it = counts_.find(message); it != counts_.end()) ++it->second;
  else if (counts_.size() < kLogDistinctLines) counts_.emplace(std::string(message), 1);
  // Called last, with no iterator in use afterwards, so the listener may write to the log or clear
  // it.
  if (listener_) listener_(level, message);
}

bool Log::contains(std::string_view message) const { return count(message) > 0; }

int Log::count(std::string_view message) const {
  if (auto it = counts_.find(message); it != counts_.end()) return it->second;
  // While the table has room, a line missing from it was not written since the last clear. Once
  // full, it may have turned the line away, so the history is searched instead.
  if (counts_.size() < kLogDistinctLines) return 0;
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& e) { return e.message == message; }));
}

void Log::clear() {
  entries_.clear();
  counts_.clear();
  levelCounts_ = {};
}

}  // namespace platform
