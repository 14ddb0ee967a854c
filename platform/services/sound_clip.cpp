/*
 * Builds sound clips from raw samples or files, and connects clip fields in scene data to them.
 * Samples are interleaved 16-bit values, and bad input is reported as DataError. A scene names a
 * clip by its path, which assign passes to AudioSystem; the resulting slot does not by itself keep
 * the clip alive.
 */
#include "platform/services/audio.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <nlohmann/json.hpp>

#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace platform {

// Expects checked input, as it divides by channels and sampleRate. 88200 stereo samples at 44100 a
// second are 44100 frames, or 1 second. length_ is computed from samples_, which must therefore be
// declared before it.
SoundClip::SoundClip(Private, std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      channels_(channels),
      samples_(std::move(samples)),
      length_(static_cast<float>(static_cast<double>(samples_.size() / static_cast<std::size_t>(channels)) /
                                 sampleRate)) {}

std::shared_ptr<SoundClip> SoundClip::fromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<std::int16_t> samples) {
  if (channels != 1 && channels != 2)
    throw DataError(fmt::format("{} channels; clips are mono or stereo", channels));
  if (sampleRate <= 0) throw DataError(fmt::format("sample rate {} is not above 0", sampleRate));
  // The channel check above has to come first, as this divides by the count. Five stereo samples
  // are refused, because the last frame would be half full.
  if (samples.empty() || samples.size() % static_cast<std::size_t>(channels) != 0)
    throw DataError("a clip needs at least one whole frame of samples");
  return std::make_shared<SoundClip>(Private{}, std::move(name), sampleRate, channels, std::move(samples));
}

std::shared_ptr<SoundClip> SoundClip::decode(const std::filesystem::path& file, std::string name) {
  try {
    return decodeFile(file, std::move(name));
  } catch (const std::bad_alloc&) {
    // Running out of memory is turned into DataError, so callers can handle it like any other
    // unusable file.
    throw DataError(fmt::format("{}: not enough memory to decode the sound", file.string()));
  }
}

const SoundClip& ClipSlot::operator*() const {
  // The reference stays good while the store or a voice holds the clip.
  if (const auto c = clip_.lock()) return *c;
  throw NullReference(this);
}

// Null empties the slot and works even without an engine. When an error is thrown, the slot keeps
// its former value.
void FieldTraits<ClipSlot>::assign(ClipSlot& out, const nlohmann::json& v, FieldResolver& r) {
  if (v.is_null()) {
    out = ClipSlot();
    return;
  }
  if (!v.is_string()) throw DataError("expected the path of a sound file inside audio/, found " + jsonExcerpt(v));
  Engine* engine = r.engine();
  if (!engine) throw DataError("audio clips can only be read while the engine builds a scene");
  out = ClipSlot(engine->service<AudioSystem>().clip(v.get<std::string>()));
}

}  // namespace platform
