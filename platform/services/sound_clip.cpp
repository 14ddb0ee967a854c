#include "platform/services/audio.hpp"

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
constexpr int kHighestSampleRate = 192000;

struct SoundFile {
  SNDFILE* file = nullptr;
  ~SoundFile() {
    if (file) sf_close(file);
  }
};

}  // namespace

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
  if (samples.empty() || samples.size() % static_cast<std::size_t>(channels) != 0)
    throw DataError("a clip needs at least one whole frame of samples");
  return std::make_shared<SoundClip>(Private{}, std::move(name), sampleRate, channels, std::move(samples));
}

std::shared_ptr<SoundClip> SoundClip::decode(const std::filesystem::path& file, std::string name) {
  try {
    return decodeFile(file, std::move(name));
  } catch (const std::bad_alloc&) {
    throw DataError(fmt::format("{}: not enough memory to decode the sound", file.string()));
  }
}

std::shared_ptr<SoundClip> SoundClip::decodeFile(const std::filesystem::path& file, std::string name) {
  SF_INFO info{};
  SoundFile in;
  in.file = sf_open(file.c_str(), SFM_READ, &info);
  if (!in.file) throw DataError(fmt::format("{}: not a readable sound file ({})", file.string(), sf_strerror(nullptr)));
  if (info.channels != 1 && info.channels != 2)
    throw DataError(fmt::format("{}: {} channels; clips must be mono or stereo", file.string(), info.channels));
  if (info.samplerate <= 0) throw DataError(fmt::format("{}: no sample rate", file.string()));
  if (info.samplerate > kHighestSampleRate)
    throw DataError(fmt::format("{}: {} samples a second; clips go up to {}", file.string(), info.samplerate,
                                kHighestSampleRate));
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
  samples.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(claimed, ec ? 0 : bytes)));
  std::vector<float> chunk(4096 * channels);
  const auto limit = static_cast<std::size_t>(kLongestClipSeconds * info.samplerate) * channels;
  for (;;) {
    const sf_count_t got = sf_readf_float(in.file, chunk.data(), 4096);
    if (got <= 0) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) * channels; ++i)
      samples.push_back(static_cast<std::int16_t>(std::lrint(std::clamp(chunk[i], -1.0f, 1.0f) * 32767.0f)));
    if (samples.size() > limit)
      throw DataError(fmt::format("{}: longer than {} minutes", file.string(), kLongestClipSeconds / 60.0));
  }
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
  out = ClipSlot(engine->service<AudioSystem>().clip(v.get<std::string>()));
}

}  // namespace platform
