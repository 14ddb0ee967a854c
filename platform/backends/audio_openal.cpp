// Real sound through OpenAL Soft: one source per voice, one buffer per clip.
// OpenAL does the mixing, resampling and output.
#include <al.h>
#include <alc.h>

#include <algorithm>
#include <unordered_map>

#include "platform/backends/audio_backends.hpp"
#include "platform/core/library_chatter.hpp"
#include "platform/services/audio.hpp"

namespace platform {

namespace {

// Plays clips through a growing list of slots, each owning one OpenAL source, and a cache of
// buffers that voices of the same clip share. A Voice is a slot index plus a generation, so
// callers hold no pointer into the list, which may move as it grows. start() fills a slot,
// release() frees it for reuse, and the calls in between look the voice up with find().
class OpenAlDevice final : public AudioDevice {
 public:
  OpenAlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}

  ~OpenAlDevice() override {
    // Sources go first because OpenAL refuses to delete a buffer that is still attached to one.
    // The context must stay current until the last of these calls, and must be gone before its
    // device is closed.
    for (Slot& s : slots_) {
      alSourceStop(s.source);
      alSourcei(s.source, AL_BUFFER, 0);
      alDeleteSources(1, &s.source);
    }
    for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  std::string_view name() const override { return "openal"; }

  Voice start(std::shared_ptr<const SoundClip> clip, float offset, float gain, bool loop) override {
    if (!clip) return {};
    // Fetched before a slot is claimed, so a failed upload leaves the slots as they were. 0 stands
    // for failure here, as OpenAL gives no real buffer that name.
    const ALuint buffer = bufferFor(clip);
    if (buffer == 0) return {};
    Slot* slot = nullptr;
    std::uint32_t index = 0;
    // The first free slot is reused with its existing source; a new source is made only when every
    // slot is taken.
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
      if (!slots_[i].used) {
        slot = &slots_[i];
        index = i;
        break;
      }
    if (!slot) {
      ALuint source = 0;
      // Clears any older error, so the check below speaks for alGenSources alone.
      alGetError();
      alGenSources(1, &source);
      if (alGetError() != AL_NO_ERROR) return {};  // the device has no more sources
      // Sounds play as they are, not placed in space around the listener.
      alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
      slots_.back().source = source;
      slot = &slots_.back();
    }
    slot->used = true;
    slot->clip = std::move(clip);
    alSourcei(slot->source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(slot->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(slot->source, AL_GAIN, gain);
    // Reads the length through the slot because `clip` was moved from above and is now empty.
    alSourcef(slot->source, AL_SEC_OFFSET, std::clamp(offset, 0.0f, slot->clip->length()));
    alSourcePlay(slot->source);
    return {index, slot->generation};
  }

  void release(Voice v) override {
    Slot* s = find(v);
    if (!s) return;
    alSourceStop(s->source);
    // Detaching lets bufferFor() delete the buffer once the clip itself is gone.
    alSourcei(s->source, AL_BUFFER, 0);
    s->used = false;
    s->clip.reset();
    // A new generation makes every handle to the old voice stale before the slot is reused. On
    // wrapping it skips 0, so a slot's generation is never 0.
    if (++s->generation == 0) s->generation = 1;
  }

  void setPaused(Voice v, bool paused) override {
    if (Slot* s = find(v)) {
      if (paused) alSourcePause(s->source);
      else alSourcePlay(s->source);
    }
  }

  void seek(Voice v, float seconds) override {
    if (Slot* s = find(v)) alSourcef(s->source, AL_SEC_OFFSET, std::clamp(seconds, 0.0f, s->clip->length()));
  }

  void setGain(Voice v, float gain) override {
    if (Slot* s = find(v)) alSourcef(s->source, AL_GAIN, gain);
  }

  void setLoop(Voice v, bool loop) override {
    if (Slot* s = find(v)) alSourcei(s->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }

  // A stale or empty handle reads as Ended, as does a source that has played out. Playing out does
  // not free the slot; only release() does.
  VoiceState state(Voice v) const override {
    const Slot* s = find(v);
    if (!s) return VoiceState::Ended;
    ALint st = AL_STOPPED;
    alGetSourcei(s->source, AL_SOURCE_STATE, &st);
    if (st == AL_PLAYING) return VoiceState::Playing;
    if (st == AL_PAUSED) return VoiceState::Paused;
    return VoiceState::Ended;
  }

  float offset(Voice v) const override {
    const Slot* s = find(v);
    // An ended voice reports 0, not the clip's length.
    if (!s || state(v) == VoiceState::Ended) return 0.0f;
    ALfloat t = 0.0f;
    alGetSourcef(s->source, AL_SEC_OFFSET, &t);
    return t;
  }

 private:
  struct Slot {
    ALuint source = 0;
    std::uint32_t generation = 1;
    bool used = false;
    std::shared_ptr<const SoundClip> clip;  // keeps the buffer's clip alive while attached
  };
  struct Buffer {
    // Weak, so the cache does not keep a clip alive; expiry marks the buffer for deletion.
    std::weak_ptr<const SoundClip> clip;
    ALuint id = 0;
  };

  const Slot* find(Voice v) const {
    // For example, a voice {2, 1} stops matching once slot 2 is released and its generation
    // becomes 2, even when another sound is playing there.
    if (!v || v.slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[v.slot];
    return s.used && s.generation == v.generation ? &s : nullptr;
  }
  Slot* find(Voice v) { return const_cast<Slot*>(std::as_const(*this).find(v)); }

  // The clip's samples in an OpenAL buffer, made on first use. A clip that
  // has ended is attached to no source (sources hold their clip), so its
  // buffer can go.
  ALuint bufferFor(const std::shared_ptr<const SoundClip>& clip) {
    // The key is a bare address, which a new clip may get after an old one is destroyed. An
    // expired entry therefore belongs to an earlier clip, and its samples must not be played for
    // this one.
    if (auto it = buffers_.find(clip.get()); it != buffers_.end()) {
      if (!it->second.clip.expired()) return it->second.id;
      alDeleteBuffers(1, &it->second.id);
      buffers_.erase(it);
    }
    // Each cache miss also sweeps out the buffers of other clips that have ended, so the cache
    // does not grow with every clip ever played.
    std::erase_if(buffers_, [](auto& entry) {
      if (!entry.second.clip.expired()) return false;
      alDeleteBuffers(1, &entry.second.id);
      return true;
    });
    ALuint id = 0;
    alGetError();
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR) return 0;
    const auto samples = clip->samples();
    // Samples are passed as 16-bit; any channel count other than 1 is uploaded as interleaved
    // stereo. alBufferData copies them, so the buffer does not point into the clip.
    alBufferData(id, clip->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(samples.size_bytes()), clip->sampleRate());
    if (alGetError() != AL_NO_ERROR) {
      alDeleteBuffers(1, &id);
      return 0;
    }
    buffers_.emplace(clip.get(), Buffer{clip, id});
    return id;
  }

  ALCdevice* device_;
  ALCcontext* context_;
  std::vector<Slot> slots_;
  std::unordered_map<const SoundClip*, Buffer> buffers_;
};

// On failure returns null with the reason in `why`, after undoing the steps already taken. On
// success the returned device owns both handles and closes them in its destructor.
std::unique_ptr<AudioDevice> openOpenAlDevice(std::string& why) {
  // Without a sound card the ALSA layer writes nine lines of its own; the
  // reason the device is not used is logged below.
  const LibraryChatterGuard quiet;
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    why = "no sound device could be opened";
    return nullptr;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    why = "the sound device could not be set up for playback";
    return nullptr;
  }
  return std::make_unique<OpenAlDevice>(device, context);
}

}  // namespace

void registerAudioBackends() { registerAudioOutput("openal", openOpenAlDevice); }

}  // namespace platform
