#pragma once
// Sound: clips decoded from the content's audio folder, emitter components
// that play them, and the output device behind both (docs/audio.md).
//
//   clips     decoded once (libsndfile; stb_vorbis on the web) into 16-bit samples and kept by the
//             engine's AudioSystem; scene data names them by their path
//             inside audio/ ("cues/found.ogg") in ClipSlot fields
//   emitters  AudioEmitter components: one clip of their own that they play,
//             pause, stop and seek, plus one-shots of any clip on top
//   devices   the null device (a clock, no sound; the default, and what tests
//             and headless runs use) or OpenAL Soft for real output
//
// Every command given to an emitter is recorded (type "audio") for the trace.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/service.hpp"

namespace platform {

class Engine;

// ---------------------------------------------------------------- clips

// A decoded sound: interleaved 16-bit samples, mono or stereo.
class SoundClip : public std::enable_shared_from_this<SoundClip> {
  struct Private {};

 public:
  // Reads a sound file in any format libsndfile knows (WAV, OGG, FLAC, ...).
  // Throws DataError saying what is wrong with the file.
  static std::shared_ptr<SoundClip> decode(const std::filesystem::path& file, std::string name);
  // A clip from samples already in memory. Throws DataError on a bad shape.
  static std::shared_ptr<SoundClip> fromSamples(std::string name, int sampleRate, int channels,
                                                std::vector<std::int16_t> samples);

  SoundClip(Private, std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

  // The name scene data uses: the path inside the content's audio folder.
  const std::string& name() const { return name_; }
  // Length in seconds.
  float length() const { return length_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  std::size_t frames() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  std::span<const std::int16_t> samples() const { return samples_; }

 private:
  static std::shared_ptr<SoundClip> decodeFile(const std::filesystem::path& file, std::string name);

  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<std::int16_t> samples_;
  float length_;
};

// A field that refers to an audio clip. The clip belongs to the engine's
// clip store; the slot reads as empty once the store has let the clip go.
class ClipSlot {
 public:
  ClipSlot() = default;
  ClipSlot(const std::shared_ptr<const SoundClip>& clip) : clip_(clip) {}  // NOLINT: implicit from a clip
  // The clip, or null when the slot is empty or its clip is gone.
  std::shared_ptr<const SoundClip> lock() const { return clip_.lock(); }
  bool empty() const { return clip_.expired(); }
  explicit operator bool() const { return !empty(); }
  // Reads the clip; an empty slot raises NullReference for this field.
  const SoundClip& operator*() const;
  const SoundClip* operator->() const { return &**this; }

 private:
  std::weak_ptr<const SoundClip> clip_;
};

// In scene data: the clip's path inside the content's audio folder, or null.
template <>
struct FieldTraits<ClipSlot> {
  static constexpr FieldKind kind = FieldKind::Other;
  static void assign(ClipSlot& out, const nlohmann::json& v, FieldResolver& r);
};

// ---------------------------------------------------------------- devices

// One playing instance of a clip on a device. A handle stays safe to use
// after its voice is released: the device then reads it as ended.
struct Voice {
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;  // 0: no voice
  explicit operator bool() const { return generation != 0; }
  bool operator==(const Voice&) const = default;
};

enum class VoiceState { Playing, Paused, Ended };

// An output backend. Mixing, resampling and output are the backend's own.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::string_view name() const = 0;
  // Starts `clip` at `offset` seconds; an empty voice if none can be had.
  virtual Voice start(std::shared_ptr<const SoundClip> clip, float offset, float gain, bool loop) = 0;
  // Stops the voice and gives its resources back.
  virtual void release(Voice v) = 0;
  virtual void setPaused(Voice v, bool paused) = 0;
  // Moves the voice to `seconds` from its clip's start (within the clip).
  virtual void seek(Voice v, float seconds) = 0;
  virtual void setGain(Voice v, float gain) = 0;
  virtual void setLoop(Voice v, bool loop) = 0;
  virtual VoiceState state(Voice v) const = 0;
  // Seconds from the clip's start; 0 for a voice that has ended.
  virtual float offset(Voice v) const = 0;
};

// Plays nothing, but keeps time as if it did: its playback clock is the
// engine's game time, so a 3 s clip started at t = 1 ends at t = 4.
std::unique_ptr<AudioDevice> makeNullAudioDevice(const Engine& engine);

// Output kinds other than "null" come from backends, which register an opener
// under their name ("openal") before engines ask for them. An opener returns
// null, with the reason in `why`, when it cannot open its device.
using AudioDeviceOpener = std::function<std::unique_ptr<AudioDevice>(std::string& why)>;
void registerAudioOutput(std::string name, AudioDeviceOpener open);

// ---------------------------------------------------------------- emitters

class AudioSystem;

// Plays its own clip (play, pause, stop, seek) and one-shots of other clips
// over it. Hiding the emitter's object does not silence it; removing it does.
class AudioEmitter : public Component {
  ARBOOK_CLASS(AudioEmitter)

 public:
  ClipSlot clip;
  bool loop = false;
  float volume = 1.0f;       // 0 (silent) to 1
  bool playOnStart = false;  // play the clip when the scene starts

  ~AudioEmitter() override;

  // Changes the emitter's own clip; what it played stops.
  void setClip(std::shared_ptr<const SoundClip> next);
  // Playing: starts over from the beginning. Paused: resumes. Stopped: starts
  // from the playback time (0, unless a seek moved it). No clip: nothing.
  void play();
  // Holds the playback time where it is; only while playing.
  void pause();
  // Ends playback; the playback time goes back to 0.
  void stop();
  // Seconds from the start of the clip: where it plays, or is paused, or
  // (when stopped) where play() will start.
  float time() const;
  // A seek, clamped to the clip; playing or paused stays as it was.
  void setTime(float seconds);
  bool isPlaying() const;
  bool isPaused() const;

  // Plays `sound` once over whatever the emitter plays, at the emitter's
  // volume times `volumeScale`. One-shots overlap; none of them touches the
  // emitter's own clip or playback.
  void playOnce(const SoundClip& sound, float volumeScale = 1.0f);
  // One-shots still sounding.
  std::size_t oneShotsPlaying() const;

  void setVolume(float v);
  void setLoop(bool on);

 private:
  friend class AudioSystem;
  void onCreate() override;
  void onStart() override;
  AudioSystem& audio() const;
  AudioDevice& device() const;
  // Once per frame, from the audio system: notes voices that ran out.
  void poll();
  // The device changed: every voice of the old one is gone.
  void forgetVoices();
  void endMain();
  // Records a command for the trace; `at` is a playback time, or below 0
  // when there is none to tell.
  void note(std::string_view action, const SoundClip* subject, float at) const;

  mutable AudioSystem* audio_ = nullptr;
  Voice main_;
  std::shared_ptr<const SoundClip> playing_;  // the clip main_ plays
  float cursor_ = 0.0f;                       // playback time while stopped
  struct OneShot {
    Voice voice;
    std::shared_ptr<const SoundClip> clip;
  };
  std::vector<OneShot> oneShots_;
};

// ---------------------------------------------------------------- the service

// The engine's sound: the clip store, the output device and the emitters.
class AudioSystem : public EngineService {
 public:
  explicit AudioSystem(Engine& engine);
  ~AudioSystem() override;

  // The clip at `name` inside the content's audio folder, decoded on first
  // use and kept. Throws DataError naming the problem.
  std::shared_ptr<const SoundClip> clip(std::string_view name);
  // Puts a clip made by code into the store under its name.
  void addClip(std::shared_ptr<const SoundClip> clip);
  // The store lets the clip go: slots that named it read as empty. Voices
  // playing it finish first.
  void releaseClip(std::string_view name);

  AudioDevice& device() { return *device_; }
  // "null" or a registered output ("openal"). When the chosen device cannot
  // be opened, one warning goes to the log and the null device stays.
  // Returns the device in use.
  using Opener = AudioDeviceOpener;
  std::string_view useOutput(std::string_view kind);
  std::string_view useOutput(std::string_view kind, const Opener& open);
  // Installs `device`; every voice of the previous device ends.
  void setDevice(std::unique_ptr<AudioDevice> device);

  void endOfFrame(Engine& engine) override;
  Engine& engine() const { return engine_; }

 private:
  friend class AudioEmitter;
  Engine& engine_;
  std::unique_ptr<AudioDevice> device_;
  std::map<std::string, std::shared_ptr<const SoundClip>, std::less<>> clips_;
  std::vector<AudioEmitter*> emitters_;
};

}  // namespace platform
