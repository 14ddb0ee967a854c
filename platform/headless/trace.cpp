#include "platform/headless/trace.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/runtime/tracker.hpp"

namespace platform {

TraceWriter::TraceWriter(Engine& engine, std::ostream& out) : engine_(engine), out_(out) {
  engine_.addObserver(this);
}

TraceWriter::~TraceWriter() {
  engine_.removeObserver(this);
  out_.flush();
}

void TraceWriter::write(std::string_view type, nlohmann::json record) {
  // Keys in a fixed order: frame, time, type, then the record's own.
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["frame"] = engine_.frame();
  // Microsecond resolution keeps the trace readable and stable across builds.
  line["time"] = std::round(engine_.time() * 1e6) / 1e6;
  line["type"] = type;
  for (auto& [k, v] : record.items()) line[k] = v;
  out_ << line.dump() << '\n';
}

void TraceWriter::onActiveWrite(const SceneObject& object, bool value, bool changed) {
  write("active", {{"path", object.path()}, {"value", value}, {"changed", changed}});
}

void TraceWriter::onLog(LogLevel level, std::string_view message) {
  write("log", {{"level", levelName(level)}, {"message", message}});
}

void TraceWriter::onFailure(const Failure& f) {
  write("failure", {{"class", f.className}, {"operation", f.operation}, {"slot", f.slot}, {"message", f.message}});
}

void TraceWriter::onScene(std::string_view name) { write("scene", {{"name", name}}); }

void TraceWriter::onPageEvent(const PageAnchor& anchor, bool found, bool done) {
  if (done) return;
  // `drawn`: whether the page's content is drawn from now on, by its hide mode.
  write("page", {{"page", anchor.page},
                 {"event", found ? "found" : "lost"},
                 {"path", anchor.object().path()},
                 {"drawn", anchor.contentDrawn()}});
}

void TraceWriter::onRecord(std::string_view type, const nlohmann::json& data) { write(type, data); }

}  // namespace platform
