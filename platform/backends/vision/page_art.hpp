#pragma once
// Generated page art: a stand-in for a book's printed page, drawn from the
// page's name alone, so the same name always gives the same picture. Shapes
// at several sizes, no repeated pattern, the name printed at the top.
#include <opencv2/core.hpp>
#include <string_view>

namespace platform::vision {

inline constexpr int kPageArtWidth = 300;
inline constexpr int kPageArtHeight = 400;

// 8-bit BGR picture, kPageArtWidth x kPageArtHeight. `key` seeds it (for
// example "Leafwise/bat"); `label` is printed on it.
cv::Mat drawPageArt(std::string_view key, std::string_view label);

// A 64-bit FNV-1a hash of `bytes`, for seeds and cache checks.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull);

}  // namespace platform::vision
