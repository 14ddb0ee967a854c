// Calibration files: YAML, XML and JSON as OpenCV writes them, read by the
// project's own reader before any value is used.
#include <stdexcept>

#include "fuzz_support.hpp"
#include "platform/backends/vision/calibration_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)platform::vision::parseCalibration(fuzzsupport::text(data, size), "lens.yml");
  } catch (const std::runtime_error&) {
  }
  return 0;
}
