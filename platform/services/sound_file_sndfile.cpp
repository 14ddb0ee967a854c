// Sound files decoded by libsndfile (WAV, OGG, FLAC, ...): the native builds'
// decoder.
#include <fmt/format.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

#include "platform/core/content.hpp"
#include "platform/services/audio.hpp"
#include "platform/services/sound_file.hpp"

namespace platform {

namespace {

using sound_file::kHighestSampleRate;
using sound_file::kLongestClipSeconds;

struct SoundFile {
  SNDFILE* file = nullptr;
  ~SoundFile() {
    if (file) sf_close(file);
  }
};

}  // namespace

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

}  // namespace platform
