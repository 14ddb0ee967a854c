// Builds without OpenAL: asking for real output falls back to the null device.
#include "platform/backends/audio_backends.hpp"
#include "platform/services/audio.hpp"

namespace platform {

namespace {

std::unique_ptr<AudioDevice> openOpenAlDevice(std::string& why) {
  why = "this build has no OpenAL support";
  return nullptr;
}

}  // namespace

void registerAudioBackends() { registerAudioOutput("openal", openOpenAlDevice); }

}  // namespace platform
