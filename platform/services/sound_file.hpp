#pragma once
// What every sound file decoder keeps to (the build picks one decoder:
// libsndfile natively, stb_vorbis on the web).

namespace platform::sound_file {

// Longer files are refused: a clip is decoded whole into memory, and a
// damaged header can claim any length.
constexpr double kLongestClipSeconds = 30.0 * 60.0;
constexpr int kHighestSampleRate = 192000;

}  // namespace platform::sound_file
