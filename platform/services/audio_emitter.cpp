/*
 * Plays sound for a scene object through one main voice, which can be paused, moved and restarted,
 * and through one-shots that overlap freely. Requests go by way of AudioSystem to its AudioDevice,
 * which returns voice handles that the emitter has to release. poll frees voices that have run out
 * and records their end, so it must be called regularly. While there is no main voice, cursor_
 * holds the place where the next play begins.
 */
#include "platform/services/audio.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/runtime/engine.hpp"

namespace platform {

void AudioEmitter::bind(ClassBuilder<AudioEmitter>& b) {
  b.field("clip", &AudioEmitter::clip)
      .field("loop", &AudioEmitter::loop)
      .field("volume", &AudioEmitter::volume)
      .field("playOnStart", &AudioEmitter::playOnStart);
  b.handler("play", &AudioEmitter::play).handler("pause", &AudioEmitter::pause).handler("stop", &AudioEmitter::stop);
}

// Uses audio_ directly, since audio() would look up the service and register an object that is
// going away. An emitter that has registered needs the system to be still alive here.
AudioEmitter::~AudioEmitter() {
  if (!audio_) return;
  if (main_) audio_->device().release(main_);
  for (const OneShot& s : oneShots_) audio_->device().release(s.voice);
  std::erase(audio_->emitters_, this);
}

void AudioEmitter::onCreate() { audio(); }

void AudioEmitter::onStart() {
  // A copy that is being removed (a second music player, say) stays silent.
  if (playOnStart && !object().removalPending()) play();
}

// The first call finds the service and adds this emitter to its list; later calls reuse the
// pointer. The list holds a raw pointer, which the destructor takes out again.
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
  // A negative time means there is no place to report: the -1 given for one-shots and natural ends
  // leaves "at" out of the record.
  if (at >= 0.0f) record["at"] = at;
  engine().record("audio", record);
}

void AudioEmitter::endMain() {
  if (main_) device().release(main_);
  main_ = {};
  playing_.reset();
}

void AudioEmitter::setClip(std::shared_ptr<const SoundClip> next) {
  endMain();
  cursor_ = 0.0f;
  clip = ClipSlot(next);
  note("clip", next.get(), 0.0f);
}

// A paused voice resumes where it stopped, and a playing or finished one is released and restarted
// from 0. With no voice, playback starts at cursor_, so setTime(2) and then play() begins 2
// seconds in. A missing clip is still recorded, with a null name.
void AudioEmitter::play() {
  const std::shared_ptr<const SoundClip> c = clip.lock();
  if (main_) {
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
  // The stored place serves one start, even a failed one. Being 0 while a voice exists, it also
  // makes time() read 0 once that voice has run out.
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
  note("pause", main_ ? playing_.get() : clip.lock().get(), time());
}

void AudioEmitter::stop() {
  // Clip and place are read before endMain, which clears both playing_ and the handle that time()
  // asks about.
  const std::shared_ptr<const SoundClip> was = main_ ? playing_ : clip.lock();
  const float at = time();
  endMain();
  cursor_ = 0.0f;
  note("stop", was.get(), at);
}

float AudioEmitter::time() const {
  if (main_ && audio_) {
    const VoiceState s = audio_->device().state(main_);
    if (s != VoiceState::Ended) return audio_->device().offset(main_);
  }
  return cursor_;
}

void AudioEmitter::setTime(float seconds) {
  // A finished voice is dropped first, so that the new place goes to cursor_ for the next play and
  // not to a voice that is over.
  if (main_ && device().state(main_) == VoiceState::Ended) endMain();
  const std::shared_ptr<const SoundClip> c = main_ ? playing_ : clip.lock();
  const float length = c ? c->length() : 0.0f;
  // In a 3 second clip, 5 becomes 3 and -1 becomes 0. NaN and both infinities become 0, as does
  // any value when there is no clip.
  const float t = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, length) : 0.0f;
  if (main_) device().seek(main_, t);
  else cursor_ = t;
  note("seek", c.get(), t);
}

bool AudioEmitter::isPlaying() const { return main_ && audio_ && audio_->device().state(main_) == VoiceState::Playing; }

bool AudioEmitter::isPaused() const { return main_ && audio_ && audio_->device().state(main_) == VoiceState::Paused; }

void AudioEmitter::playOnce(const SoundClip& sound, float volumeScale) {
  // The gain is fixed here, as setVolume reaches only the main voice. A volume of 0.8 scaled by
  // 1.5 gives 1.2 and is cut to 1.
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

void AudioEmitter::setVolume(float v) {
  // The field keeps the value unclamped and only the device's gain is limited: after
  // setVolume(1.5), a one-shot scaled by 0.5 plays at 0.75.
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
    const std::shared_ptr<const SoundClip> was = playing_;
    endMain();
    note("ended", was.get(), -1.0f);
  }
  for (std::size_t i = 0; i < oneShots_.size();) {
    if (d.state(oneShots_[i].voice) != VoiceState::Ended) {
      ++i;
      continue;
    }
    // The clip is moved out before its entry is erased, because the record below needs its name.
    // The index stays put, as the next entry slides into this place.
    const std::shared_ptr<const SoundClip> was = std::move(oneShots_[i].clip);
    d.release(oneShots_[i].voice);
    oneShots_.erase(oneShots_.begin() + static_cast<std::ptrdiff_t>(i));
    note("oneshot-ended", was.get(), -1.0f);
  }
}

// Drops the handles without releasing them on the device, unlike endMain, and records nothing.
void AudioEmitter::forgetVoices() {
  main_ = {};
  playing_.reset();
  cursor_ = 0.0f;
  oneShots_.clear();
}

}  // namespace platform
