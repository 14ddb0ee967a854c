#pragma once
// Opening web addresses outside the app.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/service.hpp"

namespace platform {

// Whether `url` is an absolute http or https address with a host and no
// spaces or control characters.
bool isWebAddress(std::string_view url);

class Links : public EngineService {
 public:
  explicit Links(Engine& engine) : engine_(engine) {}
  // Opens `url` with the installed opener. Anything but an http or https
  // address is refused with an error in the log. Every address opened is
  // recorded (type "url"); headless runs install no opener and only record.
  bool open(std::string_view url);
  // The desktop's opener gets the address as one argument, never via a shell.
  void setOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }

 private:
  Engine& engine_;
  std::function<bool(const std::string&)> opener_;
};

// Hands `url` to xdg-open as its single argument (no shell).
bool openWithDesktop(const std::string& url);

}  // namespace platform
