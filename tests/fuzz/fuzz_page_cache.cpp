// The page feature cache. The input is the file without its closing
// checksum, which is added here (so the fuzzer reaches past it), and also
// read as it comes.
#include <cstring>
#include <string>

#include "fuzz_support.hpp"
#include "platform/backends/vision/page_art.hpp"
#include "platform/backends/vision/page_database.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace vision = platform::vision;
  const std::string_view body = fuzzsupport::text(data, size);
  (void)vision::parseFeatureCache(body);
  std::string whole(body);
  const std::uint64_t sum = vision::fnv1a(body);
  whole.append(reinterpret_cast<const char*>(&sum), sizeof sum);
  for (const vision::PageFeatures& p : vision::parseFeatureCache(whole)) {
    // What a load does with a cached page: its working picture's size and points.
    (void)vision::workingSize(p.imageSize);
    for (const auto& k : p.points) (void)p.toPage(k);
  }
  return 0;
}
