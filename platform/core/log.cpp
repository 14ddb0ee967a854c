#include "platform/core/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace platform {

std::string_view levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

Log::Log() {
  auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(spdlog::color_mode::automatic);
  logger_ = std::make_shared<spdlog::logger>("arbook", std::move(sink));
  logger_->set_pattern("[%^%l%$] %v");
  logger_->set_level(spdlog::level::info);
}

Log::~Log() { endRepeats(); }

void Log::setConsoleLevel(LogLevel level) {
  static constexpr spdlog::level::level_enum map[] = {spdlog::level::debug, spdlog::level::info,
                                                      spdlog::level::warn, spdlog::level::err};
  logger_->set_level(map[static_cast<int>(level)]);
}

void Log::write(LogLevel level, std::string_view message) {
  entries_.push_back({level, std::string(message)});
  if (entries_.size() > kLogHistory) entries_.pop_front();
  ++levelCounts_[static_cast<std::size_t>(level)];
  if (auto it = counts_.find(message); it != counts_.end()) ++it->second;
  else if (counts_.size() < kLogDistinctLines) counts_.emplace(std::string(message), 1);
  if (listener_) listener_(level, message);
  if (console_) toConsole(level, message);
}

void Log::toConsole(LogLevel level, std::string_view message) {
  if (repeats_ > 0 && level == lastLevel_ && message == lastLine_) {
    if (++repeats_ > kConsoleRepeats) return;
  } else {
    endRepeats();
    lastLine_ = message;
    lastLevel_ = level;
    repeats_ = 1;
  }
  switch (level) {
    case LogLevel::Debug: logger_->debug("{}", message); break;
    case LogLevel::Info: logger_->info("{}", message); break;
    case LogLevel::Warning: logger_->warn("{}", message); break;
    case LogLevel::Error: logger_->error("{}", message); break;
  }
}

void Log::endRepeats() {
  if (repeats_ > kConsoleRepeats && logger_) {
    const std::string summary = fmt::format("(the line above came {} more times)", repeats_ - kConsoleRepeats);
    if (lastLevel_ == LogLevel::Error) logger_->error("{}", summary);
    else if (lastLevel_ == LogLevel::Warning) logger_->warn("{}", summary);
    else logger_->info("{}", summary);
  }
  repeats_ = 0;
  lastLine_.clear();
}

bool Log::contains(std::string_view message) const { return count(message) > 0; }

int Log::count(std::string_view message) const {
  if (auto it = counts_.find(message); it != counts_.end()) return it->second;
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
