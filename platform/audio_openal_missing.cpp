// Builds without OpenAL: asking for real output falls back to the null device.
#include "platform/audio.hpp"

namespace platform {

std::unique_ptr<AudioDevice> openOpenAlDevice(std::string& why) {
  why = "this build has no OpenAL support";
  return nullptr;
}

}  // namespace platform
