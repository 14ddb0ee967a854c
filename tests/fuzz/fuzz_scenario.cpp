// Scenario scripts: parsed and checked line by line.
#include <string>

#include "fuzz_support.hpp"
#include "platform/headless/scenario.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)platform::Scenario::parse(std::string(fuzzsupport::text(data, size)), "fuzz.scenario");
  } catch (const platform::ScenarioError&) {
  }
  return 0;
}
