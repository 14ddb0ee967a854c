#pragma once
// The printed account of a run: what happens as it happens, in words (a
// scene loaded, a page found and the objects it showed, a click, a failure).
#include <ostream>
#include <string>
#include <vector>

#include "platform/runtime/engine.hpp"

namespace platform {

// Prints what happens as it happens, in words (page found -> objects shown).
class AccountPrinter : public EngineObserver {
 public:
  AccountPrinter(Engine& engine, std::ostream& out);
  ~AccountPrinter() override;
  void onActiveWrite(const SceneObject& object, bool value, bool changed) override;
  void onFailure(const Failure& failure) override;
  void onScene(std::string_view name) override;
  void onPageEvent(const PageAnchor& anchor, bool found, bool done) override;
  void onRecord(std::string_view type, const nlohmann::json& data) override;

  int pagesFound() const { return found_; }
  int pagesLost() const { return lost_; }
  int failures() const { return failures_; }

 private:
  std::string stamp() const;
  Engine& engine_;
  std::ostream& out_;
  bool inPageEvent_ = false;
  std::vector<std::string> shown_, hidden_;
  int found_ = 0, lost_ = 0, failures_ = 0;
};

}  // namespace platform
