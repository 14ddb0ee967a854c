// The scenario expectation about the device settings: a setting's value,
// written as the trace writes it.
#include <fmt/format.h>

#include <charconv>
#include <cstdint>

#include "platform/headless/scenario.hpp"
#include "platform/headless/scenario_table.hpp"
#include "platform/services/device.hpp"

namespace platform {

namespace {

// Checks a device setting from a scenario script. While the script is parsed, checkSetting refuses
// malformed values; during play, expectSetting turns the live setting into text through valueOf
// and compares it with the wanted word. The choice index of the setting's name is used directly as
// a Setting, so the two orders must change together.
enum Setting { kFrameRate, kSleep, kOrientation };  // in the order of the S letter's words

// True only if the entire word is a number that fits an int: "60fps" is refused, though `out` then
// already holds 60.
bool wholeIn(std::string_view w, int& out) {
  const char* end = w.data() + w.size();
  auto [q, ec] = std::from_chars(w.data(), end, out);
  return ec == std::errc() && q == end && !w.empty();
}

// Reads w[1] without looking at the count, so both words must be present. A name that is none of
// the three settings passes here.
std::string checkSetting(const ScenarioWords& w, ScenarioParseState&) {
  int n = 0;
  const std::string_view v = w[1];
  if (w[0] == "targetFrameRate" && !wholeIn(v, n))
    return fmt::format("'{}' is not a valid frame rate (a whole number)", v);
  if (w[0] == "sleepTimeout" && v != "never" && v != "system" && !(wholeIn(v, n) && n >= 0))
    return fmt::format("'{}' is not a valid sleep time-out (seconds, never or system)", v);
  if (w[0] == "orientation" && v != "auto" && v != "portrait" && v != "landscapeCounterClockwise")
    return fmt::format("'{}' is not a valid orientation (auto, portrait, landscapeCounterClockwise)", v);
  return "";
}

std::string valueOf(const DeviceSettings& d, int setting) {
  switch (setting) {
    case kFrameRate: return fmt::format("{}", d.targetFrameRate());
    case kSleep:
      return d.sleepTimeout() == kSleepNever    ? "never"
             : d.sleepTimeout() == kSleepSystem ? "system"
                                                : fmt::format("{}", d.sleepTimeout());
    default: return std::string(orientationName(d.orientation()));
  }
}

void expectSetting(ScenarioPlay& p, const ScenarioArgs& a) {
  const std::string is = valueOf(p.engine.service<DeviceSettings>(), a.choice(0));
  // With "never" on either side wholeIn fails and the texts are compared instead, so 30 and never
  // differ.
  int want = 0, have = 0;
  // Numbers compare as numbers ("060" is 60).
  const bool same = wholeIn(a.text(1), want) && wholeIn(is, have) ? want == have : a.text(1) == is;
  if (!same)
    p.fail(fmt::format("expected the device setting {} to be {}, but it is {}",
                       scenarioChoices('S')[static_cast<std::size_t>(a.choice(0))], a.text(1), is));
}

}  // namespace

void addDeviceScenarioCommands(ScenarioTable& t) {
  t.insert(t.end(), {
                        {"expect", "setting", "SP", "", expectSetting, checkSetting},
                    });
}

}  // namespace platform
