#include "platform/headless/trace.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/runtime/tracker.hpp"

namespace platform {

namespace {

// Held lines beyond this go out at once, still whole (a frame full of records).
constexpr std::size_t kHeldBytes = 1u << 20;

}  // namespace

TraceWriter::TraceWriter(Engine& engine, std::ostream& out) : engine_(engine), out_(&out) {
  engine_.addObserver(this);
}

TraceWriter::TraceWriter(Engine& engine) : engine_(engine) { engine_.addObserver(this); }

TraceWriter::~TraceWriter() {
  engine_.removeObserver(this);
  flush();
}

bool TraceWriter::attach(std::ostream& out) {
  out_ = &out;
  return flush();
}

bool TraceWriter::flush() {
  if (!out_ || failed_) return !failed_;
  if (!pending_.empty()) out_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
  out_->flush();
  pending_.clear();
  if (!*out_) failed_ = true;
  return !failed_;
}

void TraceWriter::onFrame(std::uint64_t /*frame*/, double /*time*/) { flush(); }

void TraceWriter::write(std::string_view type, nlohmann::json record) {
  if (failed_) return;
  // Keys in a fixed order: frame, time, type, then the record's own.
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["frame"] = engine_.frame();
  // Microsecond resolution keeps the trace readable and stable across builds.
  line["time"] = std::round(engine_.time() * 1e6) / 1e6;
  line["type"] = type;
  for (auto& [k, v] : record.items()) line[k] = v;
  pending_ += line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  pending_ += '\n';
  if (out_ && pending_.size() > kHeldBytes) flush();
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
