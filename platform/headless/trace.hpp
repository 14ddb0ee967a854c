#pragma once
// The machine-readable trace: one JSON object per line (docs/trace-format.md).
#include <ostream>

#include "platform/runtime/engine.hpp"

namespace platform {

class TraceWriter : public EngineObserver {
 public:
  TraceWriter(Engine& engine, std::ostream& out);
  ~TraceWriter() override;

  void onActiveWrite(const SceneObject& object, bool value, bool changed) override;
  void onLog(LogLevel level, std::string_view message) override;
  void onFailure(const Failure& failure) override;
  void onScene(std::string_view name) override;
  void onPageEvent(const PageAnchor& anchor, bool found, bool done) override;
  void onRecord(std::string_view type, const nlohmann::json& data) override;

 private:
  void write(std::string_view type, nlohmann::json record);
  Engine& engine_;
  std::ostream& out_;
};

}  // namespace platform
