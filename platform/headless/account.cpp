/*
 * Turns engine events into lines of text on the given stream, each opened by the frame number and
 * time. A page event arrives as two calls: object switches reported between them are gathered in
 * shown_ and hidden_, and the second call prints them on one line. The engine holds a pointer to
 * the printer from construction to destruction, so the engine has to outlive it.
 */
#include "platform/headless/account.hpp"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/runtime/tracker.hpp"

namespace platform {

AccountPrinter::AccountPrinter(Engine& engine, std::ostream& out) : engine_(engine), out_(out) {
  engine_.addObserver(this);
}

AccountPrinter::~AccountPrinter() { engine_.removeObserver(this); }

std::string AccountPrinter::stamp() const {
  return fmt::format("[frame {:>5} {:>8.3f} s]", engine_.frame(), engine_.time());
}

void AccountPrinter::onActiveWrite(const SceneObject& object, bool value, bool changed) {
  // Switches outside a page event, and writes that leave the value as it was, stay out of the
  // page's line.
  if (!inPageEvent_ || !changed) return;
  (value ? shown_ : hidden_).push_back(object.name());
}

void AccountPrinter::onFailure(const Failure& failure) {
  ++failures_;
  out_ << stamp() << " failure: " << failure.message << '\n';
}

void AccountPrinter::onScene(std::string_view name) { out_ << stamp() << " scene '" << name << "' loaded\n"; }

void AccountPrinter::onPageEvent(const PageAnchor& anchor, bool found, bool done) {
  if (!done) {
    // The opening call counts the page and the closing one prints it, so one event is counted
    // once.
    inPageEvent_ = true;
    shown_.clear();
    hidden_.clear();
    (found ? found_ : lost_)++;
    return;
  }
  inPageEvent_ = false;
  auto list = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& n : v) s += (s.empty() ? "" : ", ") + n;
    return s;
  };
  out_ << stamp() << " page '" << anchor.page << "' " << (found ? "found" : "lost");
  if (shown_.empty() && hidden_.empty()) out_ << ": nothing changed";
  if (!shown_.empty()) out_ << ": shown " << list(shown_);
  // With both lists filled the line ends `: shown A, B; hidden C`.
  if (!hidden_.empty()) out_ << (shown_.empty() ? ": " : "; ") << "hidden " << list(hidden_);
  out_ << '\n';
}

void AccountPrinter::onRecord(std::string_view type, const nlohmann::json& data) {
  if (type == "click") out_ << stamp() << " clicked '" << data.value("path", "") << "'\n";
  if (type == "audio") {
    out_ << stamp() << " audio '" << data.value("path", "") << "' " << data.value("action", "");
    if (const auto clip = data.find("clip"); clip != data.end() && clip->is_string())
      out_ << ' ' << clip->get<std::string>();
    if (data.contains("at")) out_ << fmt::format(" at {:.3f} s", data["at"].get<double>());
    out_ << '\n';
  }
}

}  // namespace platform
