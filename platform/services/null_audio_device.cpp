/*
 * A silent audio device that works out the state and place of its voices from the engine's clock.
 * A running voice stores the game time at which its clip would have begun, a paused one the place
 * where it stopped, and pausing or resuming converts one into the other. Handles pair a slot index
 * with a generation, so one kept after release no longer matches. A voice that runs out keeps its
 * slot until it is released.
 */
#include "platform/services/audio.hpp"

#include <algorithm>

#include "platform/runtime/engine.hpp"

namespace platform {

namespace {

// The same allowance the routine phase gives waits: summed frame times may
// fall a hair short of the moment a clip ends.
constexpr double kTimeEpsilon = 1e-6;

class NullAudioDevice final : public AudioDevice {
 public:
  explicit NullAudioDevice(const Engine& engine) : engine_(engine) {}
  std::string_view name() const override { return "null"; }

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
    // Started at time 10 with offset 2, a voice gets startedAt 8, so at time 11 its place is 3.
    // pausedAt needs no reset, as it is read only after a pause has written it.
    s.startedAt = now() - std::clamp<double>(offset, 0.0, s.clip->length());
    return {index, s.generation};
  }

  void release(Voice v) override {
    Slot* s = find(v);
    if (!s) return;
    s->used = false;
    s->clip.reset();
    // The new generation makes old handles to this slot stale before it is used again. On wrapping
    // round, 0 is skipped, so no slot ever carries it.
    if (++s->generation == 0) s->generation = 1;
    free_.push_back(v.slot);
  }

  void setPaused(Voice v, bool paused) override {
    Slot* s = find(v);
    if (!s || s->paused == paused) return;
    // The place must be taken before the flag changes, because position reads it. Paused at place
    // 3 and resumed at time 20, the voice gets startedAt 17 and goes on from 3.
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
    // Without this, a 5 second loop running for 12 seconds would count as over the moment looping
    // is switched off. Its place is 2, so startedAt moves to 2 seconds ago and 3 seconds remain.
    const double t = position(*s);  // keep the place within the clip
    s->loop = loop;
    if (s->paused) s->pausedAt = t;
    else s->startedAt = now() - t;
  }

  // Stale and empty handles count as Ended. The pause test comes before the time test, since
  // startedAt is out of date while a voice is paused.
  VoiceState state(Voice v) const override {
    const Slot* s = find(v);
    if (!s) return VoiceState::Ended;
    if (s->paused) return VoiceState::Paused;
    if (!s->loop && now() - s->startedAt + kTimeEpsilon >= s->clip->length()) return VoiceState::Ended;
    return VoiceState::Playing;
  }

  float offset(Voice v) const override {
    const Slot* s = find(v);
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
    if (s.loop && t >= length) return std::fmod(t, length);
    return std::clamp(t, 0.0, length);
  }
  Slot* find(Voice v) { return const_cast<Slot*>(std::as_const(*this).find(v)); }
  // Returns null for empty, out-of-range, released or outdated handles. The pointer is good only
  // until start adds a slot, which may move the vector's contents.
  const Slot* find(Voice v) const {
    if (!v || v.slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[v.slot];
    return s.used && s.generation == v.generation ? &s : nullptr;
  }

  const Engine& engine_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
};

}  // namespace

std::unique_ptr<AudioDevice> makeNullAudioDevice(const Engine& engine) {
  return std::make_unique<NullAudioDevice>(engine);
}

}  // namespace platform
