// Sound files: decoded whole by libsndfile into a clip.
#include "fuzz_support.hpp"
#include "platform/services/audio.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzzsupport::writeInput("clip.bin", data, size);
  try {
    (void)platform::SoundClip::decode(file, "clip.bin");
  } catch (const platform::DataError&) {
  }
  return 0;
}
