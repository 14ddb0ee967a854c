/*
 * Keeps the decoded clips and the output device that emitters share. Clips are owned here by name
 * while slots hold weak references, so dropping a clip from the store can empty them. Outputs are
 * looked up in a registry common to all engines, and every change of device goes through
 * setDevice, which makes the emitters drop their voices first.
 */
#include "platform/services/audio.hpp"

#include <mutex>

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace platform {

// Starting on the null device means device_ is never null, as setDevice ignores a null one.
AudioSystem::AudioSystem(Engine& engine) : engine_(engine), device_(makeNullAudioDevice(engine)) {}

AudioSystem::~AudioSystem() {
  // Emitters end before services do; any left over must not call back here.
  for (AudioEmitter* e : emitters_) e->audio_ = nullptr;
}

std::shared_ptr<const SoundClip> AudioSystem::clip(std::string_view name) {
  // Looked up before the content is, so clips put in by addClip are found even with no content
  // folder loaded.
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  const Content* content = engine_.content();
  if (!content) throw DataError(fmt::format("no content folder is loaded to read '{}' from", name));
  const auto file = content->audioFile(name);
  if (!file)
    throw DataError(fmt::format("no sound file '{}' in {} (names are paths inside that folder)", name,
                                (content->folder() / "audio").string()));
  std::shared_ptr<const SoundClip> made = SoundClip::decode(*file, std::string(name));
  clips_.emplace(std::string(name), made);
  return made;
}

void AudioSystem::addClip(std::shared_ptr<const SoundClip> clip) {
  if (!clip) return;
  // Replaces a clip of the same name; slots set to the old one do not follow to the new.
  clips_.insert_or_assign(clip->name(), std::move(clip));
}

void AudioSystem::releaseClip(std::string_view name) {
  if (auto it = clips_.find(name); it != clips_.end()) clips_.erase(it);
}

namespace {
struct AudioOutputs {
  std::mutex lock;
  std::map<std::string, AudioDeviceOpener, std::less<>> openers;
};
AudioOutputs& audioOutputs() {
  // Built on the first call, so a backend may register even during static initialisation.
  static AudioOutputs outputs;
  return outputs;
}
}  // namespace

void registerAudioOutput(std::string name, AudioDeviceOpener open) {
  AudioOutputs& outputs = audioOutputs();
  std::lock_guard guard(outputs.lock);
  outputs.openers.insert_or_assign(std::move(name), std::move(open));
}

std::string_view AudioSystem::useOutput(std::string_view kind) {
  if (kind != "null") {
    // Copied out under the lock and called after it is released, so a slow opener holds up nobody
    // and one that registers outputs itself cannot deadlock.
    AudioDeviceOpener open;
    {
      AudioOutputs& outputs = audioOutputs();
      std::lock_guard guard(outputs.lock);
      if (auto it = outputs.openers.find(kind); it != outputs.openers.end()) open = it->second;
    }
    if (open) return useOutput(kind, open);
  }
  if (kind != "null") engine_.log().warn(fmt::format("audio: unknown output '{}'; using the null device", kind));
  // Already on the null device, it is kept, so voices running on it go on.
  if (device_->name() != "null") setDevice(makeNullAudioDevice(engine_));
  return device_->name();
}

std::string_view AudioSystem::useOutput(std::string_view kind, const Opener& open) {
  std::string why;
  // Calling an empty std::function would throw, so an empty opener counts as one that failed and
  // leaves device_ as it is.
  std::unique_ptr<AudioDevice> made = open ? open(why) : nullptr;
  if (!made) {
    engine_.log().warn(fmt::format("audio: cannot use the '{}' output ({}); running on the null device, without sound",
                                   kind, why.empty() ? "it could not be opened" : why));
    return device_->name();
  }
  setDevice(std::move(made));
  return device_->name();
}

void AudioSystem::setDevice(std::unique_ptr<AudioDevice> device) {
  if (!device) return;
  // Must come before the swap: a voice's slot and generation mean something only to the device
  // that gave them out, and the new one could use the same numbers for another sound.
  for (AudioEmitter* e : emitters_) e->forgetVoices();
  device_ = std::move(device);
}

void AudioSystem::endOfFrame(Engine&) {
  // Index loop: a record written on the way may not add emitters, but be safe.
  for (std::size_t i = 0; i < emitters_.size(); ++i) emitters_[i]->poll();
}

}  // namespace platform
