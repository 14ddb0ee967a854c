// Ogg Vorbis files decoded by stb_vorbis (Debian's libstb-dev): the decoder
// of the web build, which has no libsndfile. The bundled clips are all Ogg
// Vorbis; any other kind of file is refused as not readable.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/core/content.hpp"
#include "platform/services/audio.hpp"
#include "platform/services/sound_file.hpp"

// The decoder itself: one translation unit holds its implementation. Not
// our code, so its warnings are not ours either.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop

namespace platform {

namespace {

using sound_file::kHighestSampleRate;
using sound_file::kLongestClipSeconds;

struct VorbisClose {
  void operator()(stb_vorbis* v) const { stb_vorbis_close(v); }
};

}  // namespace

std::shared_ptr<SoundClip> SoundClip::decodeFile(const std::filesystem::path& file, std::string name) {
  int error = 0;
  const std::unique_ptr<stb_vorbis, VorbisClose> in(stb_vorbis_open_filename(file.c_str(), &error, nullptr));
  if (!in) throw DataError(fmt::format("{}: not a readable Ogg Vorbis file (decoder error {})", file.string(), error));
  const stb_vorbis_info info = stb_vorbis_get_info(in.get());
  if (info.channels != 1 && info.channels != 2)
    throw DataError(fmt::format("{}: {} channels; clips must be mono or stereo", file.string(), info.channels));
  const int rate = static_cast<int>(info.sample_rate);
  if (rate <= 0) throw DataError(fmt::format("{}: no sample rate", file.string()));
  if (rate > kHighestSampleRate)
    throw DataError(fmt::format("{}: {} samples a second; clips go up to {}", file.string(), rate, kHighestSampleRate));
  const double claimed = stb_vorbis_stream_length_in_samples(in.get());
  if (claimed > kLongestClipSeconds * rate)
    throw DataError(fmt::format("{}: longer than {} minutes", file.string(), kLongestClipSeconds / 60.0));

  // Decoded as floats in [-1, 1] and stored 16-bit, rounded as the native
  // decoder does, so both builds hold the same clip lengths.
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<std::int16_t> samples;
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(file, ec);
  samples.reserve(static_cast<std::size_t>(std::min<double>(claimed * static_cast<double>(channels),
                                                            ec ? 0.0 : static_cast<double>(bytes))));
  std::vector<float> chunk(4096 * channels);
  const auto limit = static_cast<std::size_t>(kLongestClipSeconds * rate) * channels;
  for (;;) {
    const int got = stb_vorbis_get_samples_float_interleaved(in.get(), info.channels, chunk.data(),
                                                             static_cast<int>(chunk.size()));
    if (got <= 0) break;
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) * channels; ++i)
      samples.push_back(static_cast<std::int16_t>(std::lrint(std::clamp(chunk[i], -1.0f, 1.0f) * 32767.0f)));
    if (samples.size() > limit)
      throw DataError(fmt::format("{}: longer than {} minutes", file.string(), kLongestClipSeconds / 60.0));
  }
  if (samples.empty()) throw DataError(fmt::format("{}: the file holds no sound", file.string()));
  return std::make_shared<SoundClip>(Private{}, std::move(name), rate, info.channels, std::move(samples));
}

}  // namespace platform
