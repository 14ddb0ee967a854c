#pragma once
// The machine-readable trace: one JSON object per line (docs/trace-format.md).
#include <ostream>
#include <string>

#include "platform/runtime/engine.hpp"

namespace platform {

// Lines are kept whole: each record is built in memory and the frame's lines
// go to the stream together at the start of the next frame (and on flush()),
// so a run that dies leaves only complete lines. Text that is not UTF-8 is
// written with U+FFFD in place of the bad bytes; a line is always valid JSON.
class TraceWriter : public EngineObserver {
 public:
  // Writes to `out` from the first record on.
  TraceWriter(Engine& engine, std::ostream& out);
  // Holds the records in memory until attach().
  explicit TraceWriter(Engine& engine);
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Starts writing to `out`, beginning with the records held so far.
  // False if that first write fails.
  bool attach(std::ostream& out);
  // Writes the lines held; false once any write to the stream has failed.
  bool flush();
  bool failed() const { return failed_; }

  void onFrame(std::uint64_t frame, double time) override;
  void onActiveWrite(const SceneObject& object, bool value, bool changed) override;
  void onLog(LogLevel level, std::string_view message) override;
  void onFailure(const Failure& failure) override;
  void onScene(std::string_view name) override;
  void onPageEvent(const PageAnchor& anchor, bool found, bool done) override;
  void onRecord(std::string_view type, const nlohmann::json& data) override;

 private:
  void write(std::string_view type, nlohmann::json record);
  Engine& engine_;
  std::ostream* out_ = nullptr;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace platform
