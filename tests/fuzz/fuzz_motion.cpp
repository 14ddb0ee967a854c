// Motion files of the synthetic camera, for a scene with three pages.
#include <stdexcept>

#include "fuzz_support.hpp"
#include "platform/backends/vision/motion_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> pages{"owl", "fox", "hen"};
  std::uint64_t seed = 1;
  try {
    (void)platform::vision::parseMotion(fuzzsupport::text(data, size), "tour.motion", pages, seed);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
