#pragma once
// A tree of clusters over 256-bit binary descriptors (ORB), for the
// candidate step: a query walks down to the leaf whose centres lie nearest
// and compares itself with the few descriptors there (and with the next
// nearest leaves until a set number of descriptors were looked at), so the
// cost of a query grows with the tree's depth, not with the number of pages.
// Centres are the bitwise majority of their cluster (k-medians for Hamming
// distance), from a fixed seed.
#include <array>
#include <bit>
#include <cstdint>
#include <opencv2/core.hpp>
#include <utility>
#include <vector>

namespace platform::vision {

class DescriptorTree {
 public:
  using Bits = std::array<std::uint64_t, 4>;

  // `descriptors`: CV_8U, 32 columns, one descriptor a row.
  void build(const cv::Mat& descriptors, std::uint64_t seed = 0x5eed);
  bool empty() const { return nodes_.empty(); }

  // The nearest rows found, nearest first: rows of the descriptors built
  // from, -1 past the end.
  struct Nearest {
    static constexpr int kMost = 4;
    std::array<int, kMost> rows{-1, -1, -1, -1};
    std::array<int, kMost> distances{257, 257, 257, 257};
  };
  // The `count` (at most Nearest::kMost) nearest rows to `query` (32 bytes)
  // among the leaves looked at: the nearest leaf, then the next ones until
  // `checks` rows were compared. `scratch` is reused between calls, so a
  // query allocates nothing once warm.
  Nearest nearest(const std::uint8_t* query, int count, int checks, std::vector<std::pair<int, int>>& scratch) const;

  static int distance(const Bits& a, const Bits& b) {
    return std::popcount(a[0] ^ b[0]) + std::popcount(a[1] ^ b[1]) + std::popcount(a[2] ^ b[2]) +
           std::popcount(a[3] ^ b[3]);
  }

 private:
  struct Node {
    Bits centre{};
    int firstChild = -1;  // children are contiguous; -1 for a leaf
    int children = 0;
    int begin = 0, end = 0;  // a leaf's rows in points_
  };
  int split(int node, int begin, int end, int depth, cv::RNG& rng);

  std::vector<Node> nodes_;
  std::vector<Bits> points_;  // descriptors, grouped by leaf
  std::vector<int> rows_;     // original row of each of points_
};

}  // namespace platform::vision
