/*
 * Decodes sound files into 16-bit clips, plays them through emitters, and supplies a silent device
 * that follows the engine's game time. An emitter hands a clip to the current device and keeps the
 * returned voice handle; later commands go through that handle, and most are recorded in the
 * trace. The audio system stores clips by name and holds raw pointers to the registered emitters,
 * which it polls at the end of a frame to release voices that ran out. Emitters register on first
 * use and unregister when destroyed; swapping the device makes them drop their handles first.
 */
#include "platform/services/audio.hpp"

#include <mutex>

#include <fmt/format.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <nlohmann/json.hpp>

#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace platform {

namespace {

// Longer files are refused: a clip is decoded whole into memory, and a
// damaged header can claim any length.
constexpr double kLongestClipSeconds = 30.0 * 60.0;
// The length limit scales with the rate, so this cap bounds memory too: 1800 s of stereo at 192000
// Hz is 691,200,000 samples, about 1.4 GB at two bytes apiece.
constexpr int kHighestSampleRate = 192000;
// The same allowance the routine phase gives waits: summed frame times may
// fall a hair short of the moment a clip ends.
constexpr double kTimeEpsilon = 1e-6;

// Owns the libsndfile handle, so that it is closed on the many paths of decodeFile that leave by
// throwing.
struct SoundFile {
  SNDFILE* file = nullptr;
  ~SoundFile() {
    if (file) sf_close(file);
  }
};

}  // namespace

// ---------------------------------------------------------------- clips

SoundClip::SoundClip(Private, std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      channels_(channels),
      samples_(std::move(samples)),
      length_(static_cast<float>(static_cast<double>(samples_.size() / static_cast<std::size_t>(channels)) /
                                 sampleRate)) {}

std::shared_ptr<SoundClip> SoundClip::fromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<std::int16_t> samples) {
  // Checked before the division below: with 0 channels the remainder would be undefined.
  if (channels != 1 && channels != 2)
    throw DataError(fmt::format("{} channels; clips are mono or stereo", channels));
  if (sampleRate <= 0) throw DataError(fmt::format("sample rate {} is not above 0", sampleRate));
  // Five samples in stereo leave a remainder of 1, half a frame, and are refused. Refusing empty
  // input also keeps the clip length above 0, which the wrap of looping voices divides by.
  if (samples.empty() || samples.size() % static_cast<std::size_t>(channels) != 0)
    throw DataError("a clip needs at least one whole frame of samples");
  return std::make_shared<SoundClip>(Private{}, std::move(name), sampleRate, channels, std::move(samples));
}

std::shared_ptr<SoundClip> SoundClip::decode(const std::filesystem::path& file, std::string name) {
  try {
    return decodeFile(file, std::move(name));
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes a DataError like other problems with a file, so callers have
    // one exception type to handle.
    throw DataError(fmt::format("{}: not enough memory to decode the sound", file.string()));
  }
}

std::shared_ptr<SoundClip> SoundClip::decodeFile(const std::filesystem::path& file, std::string name) {
  SF_INFO info{};
  SoundFile in;
  in.file = sf_open(file.c_str(), SFM_READ, &info);
  // The null handle is deliberate: a failed open leaves no handle to ask, and libsndfile then
  // reports the error of the last open.
  if (!in.file) throw DataError(fmt::format("{}: not a readable sound file ({})", file.string(), sf_strerror(nullptr)));
  if (info.channels != 1 && info.channels != 2)
    throw DataError(fmt::format("{}: {} channels; clips must be mono or stereo", file.string(), info.channels));
  if (info.samplerate <= 0) throw DataError(fmt::format("{}: no sample rate", file.string()));
  if (info.samplerate > kHighestSampleRate)
    throw DataError(fmt::format("{}: {} samples a second; clips go up to {}", file.string(), info.samplerate,
                                kHighestSampleRate));
  // An early refusal from the header alone. The frame count may be understated, so the decoding
  // loop checks the real total again.
  if (static_cast<double>(info.frames) > kLongestClipSeconds * info.samplerate)
    throw DataError(fmt::format("{}: longer than {} minutes", file.string(), kLongestClipSeconds / 60.0));

  // Read as floats (libsndfile scales every format to [-1, 1]), store 16-bit.
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<std::int16_t> samples;
  // The header's frame count is only a claim: room for more samples than the
  // file has bytes is never set aside up front (compressed data grows the
  // buffer as it decodes).
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file, ec);
  const auto claimed = static_cast<std::uintmax_t>(std::max<sf_count_t>(info.frames, 0)) * channels;
  // A 10,000-byte file that claims 1,000,000 samples gets room for 10,000 at first. When the file
  // size can't be read, nothing is reserved, because `bytes` then holds the largest possible value
  // and would not limit the claim.
  samples.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(claimed, ec ? 0 : bytes)));
  std::vector<float> chunk(4096 * channels);
  const auto limit = static_cast<std::size_t>(kLongestClipSeconds * info.samplerate) * channels;
  for (;;) {
    // Counts frames, not samples: a stereo chunk of 4096 frames fills 8192 floats, which is why
    // the buffer is sized by channels.
    const sf_count_t got = sf_readf_float(in.file, chunk.data(), 4096);
    if (got <= 0) break;
    // Clamping comes first because a decoded value beyond full scale would not fit in 16 bits.
    // Scaling by 32767 keeps both signs alike: 1.0 becomes 32767 and -1.0 becomes -32767.
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) * channels; ++i)
      samples.push_back(static_cast<std::int16_t>(std::lrint(std::clamp(chunk[i], -1.0f, 1.0f) * 32767.0f)));
    if (samples.size() > limit)
      throw DataError(fmt::format("{}: longer than {} minutes", file.string(), kLongestClipSeconds / 60.0));
  }
  // The loop ends the same way at the end of the file and on a read error, so the error state
  // tells them apart. It is tested before the empty check, so that damage is reported as damage.
  if (sf_error(in.file) != SF_ERR_NO_ERROR)
    throw DataError(fmt::format("{}: damaged sound data ({})", file.string(), sf_strerror(in.file)));
  if (samples.empty()) throw DataError(fmt::format("{}: the file holds no sound", file.string()));
  return std::make_shared<SoundClip>(Private{}, std::move(name), info.samplerate, info.channels, std::move(samples));
}

const SoundClip& ClipSlot::operator*() const {
  // The reference stays good while the store or a voice holds the clip.
  if (const auto c = clip_.lock()) return *c;
  throw NullReference(this);
}

void FieldTraits<ClipSlot>::assign(ClipSlot& out, const nlohmann::json& v, FieldResolver& r) {
  if (v.is_null()) {
    out = ClipSlot();
    return;
  }
  if (!v.is_string()) throw DataError("expected the path of a sound file inside audio/, found " + jsonExcerpt(v));
  Engine* engine = r.engine();
  if (!engine) throw DataError("audio clips can only be read while the engine builds a scene");
  // The slot keeps a weak reference; the store's own shared pointer is what keeps the clip alive
  // after this returns.
  out = ClipSlot(engine->service<AudioSystem>().clip(v.get<std::string>()));
}

// ---------------------------------------------------------------- the null device

namespace {

class NullAudioDevice final : public AudioDevice {
 public:
  explicit NullAudioDevice(const Engine& engine) : engine_(engine) {}
  std::string_view name() const override { return "null"; }

  // Playback is stored as the game time at which the clip's start would have played. Starting at
  // offset 2 when the time is 10 gives startedAt 8, so at time 11 the place is 3. Freed slots are
  // reused first and keep their raised generation.
  Voice start(std::shared_ptr<const SoundClip> clip, float offset, float /*gain*/, bool loop) override {
    if (!clip) return {};
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.used = true;
    s.clip = std::move(clip);
    s.loop = loop;
    s.paused = false;
    s.startedAt = now() - std::clamp<double>(offset, 0.0, s.clip->length());
    return {index, s.generation};
  }

  void release(Voice v) override {
    Slot* s = find(v);
    if (!s) return;
    s->used = false;
    s->clip.reset();
    // Raising the generation makes old handles to this slot stop matching once it is reused. On
    // overflow 0 is skipped, since a handle with generation 0 means no voice.
    if (++s->generation == 0) s->generation = 1;
    free_.push_back(v.slot);
  }

  void setPaused(Voice v, bool paused) override {
    Slot* s = find(v);
    if (!s || s->paused == paused) return;
    // The place is read before the flag changes, because position() depends on it. A voice started
    // at 0 and paused at 5 stores 5; resumed at 9 it gets startedAt 4, so at time 10 it is at 6.
    if (paused) s->pausedAt = position(*s);
    else s->startedAt = now() - s->pausedAt;
    s->paused = paused;
  }

  void seek(Voice v, float seconds) override {
    Slot* s = find(v);
    if (!s) return;
    const double t = std::clamp<double>(seconds, 0.0, s->clip->length());
    if (s->paused) s->pausedAt = t;
    else s->startedAt = now() - t;
  }

  void setGain(Voice, float) override {}

  void setLoop(Voice v, bool loop) override {
    Slot* s = find(v);
    if (!s || s->loop == loop) return;
    // Read under the old loop setting, then the start is moved to match. A 3 s loop that has run
    // for 7 s is at 1; without the move, turning looping off would make those 7 s count as past
    // the end and stop it at once.
    const double t = position(*s);  // keep the place within the clip
    s->loop = loop;
    if (s->paused) s->pausedAt = t;
    else s->startedAt = now() - t;
  }

  // The paused test comes before the end test, so a held voice doesn't run out while game time
  // goes on. A looping voice does not end by itself; it has to be released.
  VoiceState state(Voice v) const override {
    const Slot* s = find(v);
    if (!s) return VoiceState::Ended;
    if (s->paused) return VoiceState::Paused;
    if (!s->loop && now() - s->startedAt + kTimeEpsilon >= s->clip->length()) return VoiceState::Ended;
    return VoiceState::Playing;
  }

  float offset(Voice v) const override {
    const Slot* s = find(v);
    // An ended voice reports 0, where position() alone would give the clip's full length.
    if (!s || state(v) == VoiceState::Ended) return 0.0f;
    return static_cast<float>(position(*s));
  }

 private:
  struct Slot {
    std::uint32_t generation = 1;
    bool used = false;
    bool loop = false;
    bool paused = false;
    std::shared_ptr<const SoundClip> clip;
    double startedAt = 0.0;  // game time at which the clip's start played
    double pausedAt = 0.0;   // place in the clip while paused
  };

  double now() const { return engine_.time(); }
  // Place within the clip, wrapped when looping.
  double position(const Slot& s) const {
    const double t = s.paused ? s.pausedAt : now() - s.startedAt;
    const double length = s.clip->length();
    // Seven seconds into a 3 s loop gives 1.
    if (s.loop && t >= length) return std::fmod(t, length);
    return std::clamp(t, 0.0, length);
  }
  Slot* find(Voice v) { return const_cast<Slot*>(std::as_const(*this).find(v)); }
  // Gives null for an empty handle, an index out of range, a free slot, or a generation from an
  // earlier use. The methods above treat null as an ended voice or do nothing.
  const Slot* find(Voice v) const {
    if (!v || v.slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[v.slot];
    return s.used && s.generation == v.generation ? &s : nullptr;
  }

  const Engine& engine_;
  // Does not shrink, so a slot's index stays valid for as long as the device lives; pointers into
  // it do not survive a start() that adds a slot.
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

}  // namespace

std::unique_ptr<AudioDevice> makeNullAudioDevice(const Engine& engine) {
  return std::make_unique<NullAudioDevice>(engine);
}

// ---------------------------------------------------------------- emitters

void AudioEmitter::bind(ClassBuilder<AudioEmitter>& b) {
  b.field("clip", &AudioEmitter::clip)
      .field("loop", &AudioEmitter::loop)
      .field("volume", &AudioEmitter::volume)
      .field("playOnStart", &AudioEmitter::playOnStart);
  b.handler("play", &AudioEmitter::play).handler("pause", &AudioEmitter::pause).handler("stop", &AudioEmitter::stop);
}

// Works through audio_ directly, since audio() would look the service up and register the emitter
// again. Leaving the pointer in the system's list would make the next poll touch a destroyed
// object.
AudioEmitter::~AudioEmitter() {
  if (!audio_) return;
  if (main_) audio_->device().release(main_);
  for (const OneShot& s : oneShots_) audio_->device().release(s.voice);
  std::erase(audio_->emitters_, this);
}

// Registers the emitter with the audio system, so that it is polled and hears of device changes.
void AudioEmitter::onCreate() { audio(); }

void AudioEmitter::onStart() {
  // A copy that is being removed (a second music player, say) stays silent.
  if (playOnStart && !object().removalPending()) play();
}

// A null audio_ doubles as the mark for "not registered yet", so the emitter enters the list on
// the first call and later calls return the cached pointer.
AudioSystem& AudioEmitter::audio() const {
  if (!audio_) {
    audio_ = &engine().service<AudioSystem>();
    audio_->emitters_.push_back(const_cast<AudioEmitter*>(this));
  }
  return *audio_;
}

AudioDevice& AudioEmitter::device() const { return audio().device(); }

void AudioEmitter::note(std::string_view action, const SoundClip* subject, float at) const {
  nlohmann::json record = {{"path", object().path()},
                           {"action", action},
                           {"clip", subject ? nlohmann::json(subject->name()) : nlohmann::json(nullptr)}};
  if (at >= 0.0f) record["at"] = at;
  engine().record("audio", record);
}

// Releases voices that have already run out too, as the device keeps their slot until told. The
// clip reference goes with it, so callers that still want to record the clip copy it beforehand.
// cursor_ is left to them.
void AudioEmitter::endMain() {
  if (main_) device().release(main_);
  main_ = {};
  playing_.reset();
}

void AudioEmitter::setClip(std::shared_ptr<const SoundClip> next) {
  endMain();
  cursor_ = 0.0f;
  // The field holds the clip weakly: unless the store, a voice or the caller keeps it, the slot
  // soon reads as empty.
  clip = ClipSlot(next);
  note("clip", next.get(), 0.0f);
}

void AudioEmitter::play() {
  const std::shared_ptr<const SoundClip> c = clip.lock();
  if (main_) {
    // Resuming uses the clip held in playing_, so it works even if the store has let that clip go.
    if (device().state(main_) == VoiceState::Paused) {
      device().setPaused(main_, false);
      note("play", playing_.get(), time());
      return;
    }
    // Playing, or ran out a moment ago: start over.
    endMain();
    cursor_ = 0.0f;
  }
  if (!c) {
    note("play", nullptr, 0.0f);
    return;
  }
  main_ = device().start(c, cursor_, std::clamp(volume, 0.0f, 1.0f), loop);
  // The start position is used up here, whether or not the device found a voice; a later play()
  // starts from 0 unless another seek comes between.
  cursor_ = 0.0f;
  if (!main_) {
    engine().log().warn(fmt::format("audio: no voice free to play '{}' on '{}'", c->name(), object().path()));
    return;
  }
  playing_ = c;
  note("play", c.get(), time());
}

void AudioEmitter::pause() {
  if (main_ && device().state(main_) == VoiceState::Playing) {
    device().setPaused(main_, true);
  }
  // Recorded even when there was nothing to pause, as the trace follows commands and not their
  // effect.
  note("pause", main_ ? playing_.get() : clip.lock().get(), time());
}

void AudioEmitter::stop() {
  // Clip and time are read before endMain(), which clears what both come from.
  const std::shared_ptr<const SoundClip> was = main_ ? playing_ : clip.lock();
  const float at = time();
  endMain();
  cursor_ = 0.0f;
  note("stop", was.get(), at);
}

// Asks audio_ directly, so a mere query doesn't register the emitter. For a voice that ended but
// has not been polled yet it falls back to cursor_, which play() set to 0.
float AudioEmitter::time() const {
  if (main_ && audio_) {
    const VoiceState s = audio_->device().state(main_);
    if (s != VoiceState::Ended) return audio_->device().offset(main_);
  }
  return cursor_;
}

void AudioEmitter::setTime(float seconds) {
  // A voice that ran out can't be moved, so it is dropped and the seek sets where the next play()
  // starts.
  if (main_ && device().state(main_) == VoiceState::Ended) endMain();
  const std::shared_ptr<const SoundClip> c = main_ ? playing_ : clip.lock();
  const float length = c ? c->length() : 0.0f;
  // On a 10 s clip, 12 becomes 10 and -1 becomes 0. NaN and infinities become 0, and so does any
  // time when there is no clip.
  const float t = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, length) : 0.0f;
  if (main_) device().seek(main_, t);
  else cursor_ = t;
  note("seek", c.get(), t);
}

bool AudioEmitter::isPlaying() const { return main_ && audio_ && audio_->device().state(main_) == VoiceState::Playing; }

bool AudioEmitter::isPaused() const { return main_ && audio_ && audio_->device().state(main_) == VoiceState::Paused; }

void AudioEmitter::playOnce(const SoundClip& sound, float volumeScale) {
  // The product is clamped, not its parts: volume 0.5 with scale 3 gives 1.5 and plays at 1. The
  // clip must be owned by a shared pointer, or shared_from_this() throws.
  const Voice v = device().start(sound.shared_from_this(), 0.0f, std::clamp(volume * volumeScale, 0.0f, 1.0f), false);
  if (!v) {
    engine().log().warn(fmt::format("audio: no voice free to play '{}' on '{}'", sound.name(), object().path()));
    return;
  }
  oneShots_.push_back({v, sound.shared_from_this()});
  note("oneshot", &sound, -1.0f);
}

std::size_t AudioEmitter::oneShotsPlaying() const {
  if (!audio_) return 0;
  return static_cast<std::size_t>(std::count_if(oneShots_.begin(), oneShots_.end(), [&](const OneShot& s) {
    return audio_->device().state(s.voice) != VoiceState::Ended;
  }));
}

// The field keeps the value as given; clamping happens on the way to the device. One-shots already
// sounding keep the gain they started with.
void AudioEmitter::setVolume(float v) {
  volume = v;
  if (main_) device().setGain(main_, std::clamp(volume, 0.0f, 1.0f));
}

void AudioEmitter::setLoop(bool on) {
  loop = on;
  if (main_) device().setLoop(main_, on);
}

void AudioEmitter::poll() {
  AudioDevice& d = device();
  if (main_ && d.state(main_) == VoiceState::Ended) {
    // Copied because endMain() clears playing_, while the record below still needs the clip's
    // name.
    const std::shared_ptr<const SoundClip> was = playing_;
    endMain();
    note("ended", was.get(), -1.0f);
  }
  // The index moves on only past voices that are kept, because erasing shifts the next one into
  // the current place.
  for (std::size_t i = 0; i < oneShots_.size();) {
    if (d.state(oneShots_[i].voice) != VoiceState::Ended) {
      ++i;
      continue;
    }
    const std::shared_ptr<const SoundClip> was = std::move(oneShots_[i].clip);
    d.release(oneShots_[i].voice);
    oneShots_.erase(oneShots_.begin() + static_cast<std::ptrdiff_t>(i));
    note("oneshot-ended", was.get(), -1.0f);
  }
}

// Handles are dropped without release because their device is about to go. Kept, they could match
// voices of the new one: a fresh null device also hands out slot 0, generation 1 first.
void AudioEmitter::forgetVoices() {
  main_ = {};
  playing_.reset();
  cursor_ = 0.0f;
  oneShots_.clear();
}

// ---------------------------------------------------------------- the service

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), device_(makeNullAudioDevice(engine)) {}

AudioSystem::~AudioSystem() {
  // Emitters end before services do; any left over must not call back here.
  for (AudioEmitter* e : emitters_) e->audio_ = nullptr;
}

std::shared_ptr<const SoundClip> AudioSystem::clip(std::string_view name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  const Content* content = engine_.content();
  if (!content) throw DataError(fmt::format("no content folder is loaded to read '{}' from", name));
  const auto file = content->audioFile(name);
  if (!file)
    throw DataError(fmt::format("no sound file '{}' in {} (names are paths inside that folder)", name,
                                (content->folder() / "audio").string()));
  std::shared_ptr<const SoundClip> made = SoundClip::decode(*file, std::string(name));
  // Reached only after a successful decode, so a failed name is not remembered and the next
  // request tries the file again.
  clips_.emplace(std::string(name), made);
  return made;
}

void AudioSystem::addClip(std::shared_ptr<const SoundClip> clip) {
  if (!clip) return;
  // Replaces a clip of the same name. Slots that already point at the old clip don't follow to the
  // new one.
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
// Built on first call, so backends can register during static initialization, whatever order their
// source files are initialized in.
AudioOutputs& audioOutputs() {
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
    AudioDeviceOpener open;
    {
      AudioOutputs& outputs = audioOutputs();
      std::lock_guard guard(outputs.lock);
      // The opener is copied under the lock and run after it is let go, so one that registers
      // outputs itself does not deadlock.
      if (auto it = outputs.openers.find(kind); it != outputs.openers.end()) open = it->second;
    }
    if (open) return useOutput(kind, open);
  }
  if (kind != "null") engine_.log().warn(fmt::format("audio: unknown output '{}'; using the null device", kind));
  // A null device already in use is kept, since replacing it would end its voices for nothing.
  if (device_->name() != "null") setDevice(makeNullAudioDevice(engine_));
  return device_->name();
}

std::string_view AudioSystem::useOutput(std::string_view kind, const Opener& open) {
  std::string why;
  // An empty opener counts as one that returned null; calling it would throw.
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
  // Comes before the swap, so that no emitter holds a handle of the old device once the new one is
  // in place.
  for (AudioEmitter* e : emitters_) e->forgetVoices();
  device_ = std::move(device);
}

void AudioSystem::endOfFrame(Engine&) {
  // Index loop: a record written on the way may not add emitters, but be safe.
  for (std::size_t i = 0; i < emitters_.size(); ++i) emitters_[i]->poll();
}

}  // namespace platform
