#pragma once
// The sound outputs this build has, registered with the audio system by name.

namespace platform {

// Registers "openal" (OpenAL Soft on the system's default output). In a build
// without OpenAL the name is still known, and asking for it falls back to the
// null device with the reason in the log.
void registerAudioBackends();

}  // namespace platform
