/*
 * Builds the tree by splitting the descriptors recursively into clusters, and searches it by
 * following the nearest centre first. build copies the rows in, then split reorders points_ and
 * rows_ together, so each node covers one contiguous slice and a leaf needs just a begin and an
 * end. nearest reads that layout without changing it and keeps its queue of unvisited branches in
 * a heap the caller lends. Before build, or after building from nothing, a search returns rows of
 * -1.
 */
#include "platform/backends/vision/descriptor_tree.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

// Building and searching are mostly popcounts: on x86 these two have a copy
// for processors with the popcount instruction, picked when the program loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define ARBOOK_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define ARBOOK_POPCOUNT_CLONES
#endif

namespace platform::vision {

namespace {
constexpr int kBranching = 16;
// Not an upper bound on a leaf: rows that cannot be told apart, or that sit at the depth limit,
// stay together in a larger one.
constexpr int kLeafSize = 48;
constexpr int kMaxDepth = 12;
constexpr int kRounds = 3;           // assignment and majority rounds per split
constexpr int kMajoritySample = 600;  // rows of a cluster its new centre is voted from
}  // namespace

void DescriptorTree::build(const cv::Mat& descriptors, std::uint64_t seed) {
  nodes_.clear();
  points_.clear();
  rows_.clear();
  if (descriptors.empty()) return;
  CV_Assert(descriptors.type() == CV_8U && descriptors.cols == 32);
  points_.resize(std::size_t(descriptors.rows));
  rows_.resize(std::size_t(descriptors.rows));
  for (int r = 0; r < descriptors.rows; ++r) {
    std::memcpy(points_[std::size_t(r)].data(), descriptors.ptr(r), 32);
    rows_[std::size_t(r)] = r;
  }
  // One generator runs through all the splits in a fixed order, so the same descriptors and seed
  // give the same tree.
  cv::RNG rng(seed);
  nodes_.push_back({});
  split(0, 0, int(points_.size()), 0, rng);
}

// Works on the slice [begin, end) of points_ and rows_. Nodes are reached by index, never by a
// held reference, because the push_back here and in the recursion can move nodes_. Each early
// return leaves firstChild at -1, which is what marks a leaf.
ARBOOK_POPCOUNT_CLONES int DescriptorTree::split(int node, int begin, int end, int depth, cv::RNG& rng) {
  nodes_[std::size_t(node)].begin = begin;
  nodes_[std::size_t(node)].end = end;
  const int n = end - begin;
  if (n <= kLeafSize || depth >= kMaxDepth) return node;
  // Centres: distinct random rows, then rounds of assignment and bitwise majority.
  std::vector<Bits> centres;
  // Equal centres would compete for the same rows, so repeats are dropped. The limit of 64 tries
  // ends the loop when the slice has fewer than 16 distinct descriptors; the first draw is always
  // accepted, so k is at least 1.
  for (int tries = 0; int(centres.size()) < kBranching && tries < 4 * kBranching; ++tries) {
    const Bits& c = points_[std::size_t(begin + rng.uniform(0, n))];
    if (std::find(centres.begin(), centres.end(), c) == centres.end()) centres.push_back(c);
  }
  const int k = int(centres.size());
  std::vector<int> cluster(std::size_t(n), 0);
  std::vector<int> sizes(static_cast<std::size_t>(k));
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < n; ++i) {
      const Bits& p = points_[std::size_t(begin + i)];
      // 257 is one above the largest possible distance, so the first centre always replaces it. On
      // a tie the lower index stays.
      int best = 0, bestDistance = 257;
      for (int c = 0; c < k; ++c) {
        const int d = distance(p, centres[std::size_t(c)]);
        if (d < bestDistance) bestDistance = d, best = c;
      }
      cluster[std::size_t(i)] = best;
    }
    // The last round only assigns: moving the centres again would leave rows grouped by centres
    // the children no longer have.
    if (round + 1 == kRounds) break;
    std::vector<std::array<int, 256>> ones(static_cast<std::size_t>(k));
    for (auto& o : ones) o.fill(0);
    std::fill(sizes.begin(), sizes.end(), 0);
    for (int i = 0; i < n; ++i) {
      const int c = cluster[std::size_t(i)];
      // Here sizes counts voters, not members, and stops at the sample limit; that is why it is
      // counted afresh after the rounds.
      if (sizes[std::size_t(c)] >= kMajoritySample) continue;
      ++sizes[std::size_t(c)];
      const Bits& p = points_[std::size_t(begin + i)];
      auto& o = ones[std::size_t(c)];
      for (int b = 0; b < 256; ++b) o[std::size_t(b)] += int((p[std::size_t(b >> 6)] >> (b & 63)) & 1u);
    }
    for (int c = 0; c < k; ++c) {
      // A cluster without rows keeps its centre, as zero votes would turn it into all zero bits.
      if (sizes[std::size_t(c)] == 0) continue;
      Bits m{};
      // A bit needs a strict majority: with 6 voters, 4 ones set it and 3 leave it 0.
      for (int b = 0; b < 256; ++b)
        if (2 * ones[std::size_t(c)][std::size_t(b)] > sizes[std::size_t(c)]) m[std::size_t(b >> 6)] |= std::uint64_t(1) << (b & 63);
      centres[std::size_t(c)] = m;
    }
  }
  std::fill(sizes.begin(), sizes.end(), 0);
  for (int c : cluster) ++sizes[std::size_t(c)];
  // With a single cluster, as when all rows are equal, a split would hand the same slice down
  // again, so the node stays a leaf.
  if (std::count_if(sizes.begin(), sizes.end(), [](int s) { return s > 0; }) < 2) return node;
  // Group the rows by cluster, then one child per cluster that holds any.
  std::vector<int> start(std::size_t(k) + 1, 0);
  // Prefix sums: sizes 3, 0, 2 give starts 0, 3, 3, 5, so the third cluster fills places 3 and 4
  // of the slice.
  for (int c = 0; c < k; ++c) start[std::size_t(c) + 1] = start[std::size_t(c)] + sizes[std::size_t(c)];
  std::vector<Bits> points(static_cast<std::size_t>(n));
  std::vector<int> rows(static_cast<std::size_t>(n));
  std::vector<int> at(start.begin(), start.end() - 1);
  for (int i = 0; i < n; ++i) {
    const int to = at[std::size_t(cluster[std::size_t(i)])]++;
    points[std::size_t(to)] = points_[std::size_t(begin + i)];
    rows[std::size_t(to)] = rows_[std::size_t(begin + i)];
  }
  std::copy(points.begin(), points.end(), points_.begin() + begin);
  std::copy(rows.begin(), rows.end(), rows_.begin() + begin);
  // All children are appended before any of them is split; otherwise grandchildren would land
  // between siblings and break the contiguous run.
  const int first = int(nodes_.size());
  std::vector<int> kept;
  for (int c = 0; c < k; ++c)
    if (sizes[std::size_t(c)] > 0) {
      Node child;
      child.centre = centres[std::size_t(c)];
      nodes_.push_back(child);
      kept.push_back(c);
    }
  nodes_[std::size_t(node)].firstChild = first;
  nodes_[std::size_t(node)].children = int(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const int c = kept[i];
    split(first + int(i), begin + start[std::size_t(c)], begin + start[std::size_t(c) + 1], depth + 1, rng);
  }
  return node;
}

ARBOOK_POPCOUNT_CLONES DescriptorTree::Nearest DescriptorTree::nearest(const std::uint8_t* query, int count, int checks,
                                                std::vector<std::pair<int, int>>& heap) const {
  Nearest out;
  if (nodes_.empty()) return out;
  count = std::clamp(count, 1, Nearest::kMost);
  const int last = count - 1;
  Bits q;
  std::memcpy(q.data(), query, 32);
  heap.clear();
  int checked = 0;
  // std::greater makes the standard heap give its smallest pair first: the nearest centre, then
  // the lower node index.
  const auto later = std::greater<std::pair<int, int>>();
  int node = 0;
  for (;;) {
    // Down to the nearest leaf, keeping the branches passed by for later.
    while (nodes_[std::size_t(node)].firstChild >= 0) {
      const Node& n = nodes_[std::size_t(node)];
      int best = -1, bestDistance = 257;
      for (int c = n.firstChild; c < n.firstChild + n.children; ++c) {
        const int d = distance(q, nodes_[std::size_t(c)].centre);
        if (d < bestDistance) {
          // The branch that was best so far is queued when a nearer one turns up. Distances 90,
          // 70, 80 queue 90 and 80 and follow 70.
          if (best >= 0) {
            heap.emplace_back(bestDistance, best);
            std::push_heap(heap.begin(), heap.end(), later);
          }
          best = c, bestDistance = d;
        } else {
          heap.emplace_back(d, c);
          std::push_heap(heap.begin(), heap.end(), later);
        }
      }
      node = best;
    }
    const Node& leaf = nodes_[std::size_t(node)];
    for (int i = leaf.begin; i < leaf.end; ++i) {
      int d = distance(q, points_[std::size_t(i)]);
      if (d >= out.distances[std::size_t(last)]) continue;
      int row = rows_[std::size_t(i)];
      // The new row is swapped in and pushes the others down: 15 into 10, 20, 257 gives 10, 15,
      // 20. Equal distances keep the row found first.
      for (int j = 0; j < count; ++j)
        if (d < out.distances[std::size_t(j)]) {
          std::swap(d, out.distances[std::size_t(j)]);
          std::swap(row, out.rows[std::size_t(j)]);
        }
    }
    checked += leaf.end - leaf.begin;
    // Tested only between leaves, so one leaf is always read whole and the count can pass
    // `checks`: leaves of 40 rows with a limit of 100 end at 120.
    if (checked >= checks || heap.empty()) break;
    std::pop_heap(heap.begin(), heap.end(), later);
    // The queued node may be an inner one from any level; the walk then continues down from it.
    node = heap.back().second;
    heap.pop_back();
  }
  return out;
}

}  // namespace platform::vision
