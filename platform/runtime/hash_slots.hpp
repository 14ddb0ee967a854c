#pragma once
// An open-addressing hash table of 8-byte slots for keys that live in a list
// the caller keeps: a slot holds 32 bits of the key's hash and the key's
// place in that list. The table of a 100,000-object scene is then 2 MiB and
// mostly stays in the cache, and a probe reads a key only when the hash bits
// match, which is nearly always the key looked for.
//
// The caller hashes its keys (any 64-bit hash; it is spread here) and, for
// lookups, says whether the key at a place is the one wanted. Places are
// below 2^32 - 1. Linear probing, erasing by shifting back.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/prefetch.hpp"

namespace platform {

class HashSlots {
 public:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  HashSlots() = default;
  HashSlots(const HashSlots&) = default;
  HashSlots& operator=(const HashSlots&) = default;
  // A table moved from is empty.
  HashSlots(HashSlots&& o) noexcept
      : slots_(std::exchange(o.slots_, {})), shift_(std::exchange(o.shift_, 32)), size_(std::exchange(o.size_, 0)) {}
  HashSlots& operator=(HashSlots&& o) noexcept {
    slots_ = std::exchange(o.slots_, {});
    shift_ = std::exchange(o.shift_, 32);
    size_ = std::exchange(o.size_, 0);
    return *this;
  }

  std::size_t size() const { return size_; }

  // Room for `n` keys in all without growing.
  void reserve(std::size_t n) {
    std::size_t want = 16;
    while (want < 2 * n) want *= 2;
    if (want > slots_.size()) rehash(want);
  }

  void clear() {
    if (size_ == 0) return;
    std::fill(slots_.begin(), slots_.end(), Slot{});
    size_ = 0;
  }

  // The place of the key with hash `hash` for which `is(place)` holds, or kNone.
  template <class Is>
  std::uint32_t find(std::uint64_t hash, Is&& is) const {
    if (size_ == 0) return kNone;
    const std::uint32_t bits = spread(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = homeOf(bits);; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.place == kNone) return kNone;
      if (s.bits == bits && is(s.place)) return s.place;
    }
  }

  // Files `place` under `hash`; the key must not be in the table yet.
  void insert(std::uint64_t hash, std::uint32_t place) {
    if (2 * (size_ + 1) > slots_.size()) rehash(slots_.empty() ? 16 : 2 * slots_.size());
    const std::uint32_t bits = spread(hash);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = homeOf(bits);
    while (slots_[i].place != kNone) i = (i + 1) & mask;
    slots_[i] = {bits, place};
    ++size_;
  }

  // Removes the entry with hash `hash` and place `place`; false if none.
  bool erase(std::uint64_t hash, std::uint32_t place) {
    if (size_ == 0) return false;
    const std::uint32_t bits = spread(hash);
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = homeOf(bits);
    for (;; hole = (hole + 1) & mask) {
      if (slots_[hole].place == kNone) return false;
      if (slots_[hole].place == place) break;
    }
    slots_[hole] = Slot{};
    --size_;
    // Entries after the hole that would not be found past it move back.
    for (std::size_t j = (hole + 1) & mask; slots_[j].place != kNone; j = (j + 1) & mask) {
      const std::size_t h = homeOf(slots_[j].bits);
      // j's entry may fill the hole when its home is not in (hole, j].
      const bool between = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
      if (between) continue;
      slots_[hole] = slots_[j];
      slots_[j] = Slot{};
      hole = j;
    }
    return true;
  }

  // Asks for the cache line where `hash` starts its probe (bulk inserts call
  // it a few keys ahead, so that their misses overlap).
  void prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) platform::prefetch(&slots_[homeOf(spread(hash))]);
  }

 private:
  struct Slot {
    std::uint32_t bits = 0;
    std::uint32_t place = kNone;
  };

  // Fibonacci hashing: the top 32 bits of the product depend on every bit of
  // the hash (pointers, short texts). They are both the home and the check.
  static std::uint32_t spread(std::uint64_t hash) {
    return static_cast<std::uint32_t>((hash * 0x9e3779b97f4a7c15ull) >> 32);
  }
  std::size_t homeOf(std::uint32_t bits) const { return bits >> shift_; }

  void rehash(std::size_t capacity) {
    decltype(slots_) old(capacity);
    old.swap(slots_);
    shift_ = 32 - static_cast<unsigned>(std::countr_zero(capacity));
    const std::size_t mask = capacity - 1;
    for (const Slot& s : old) {
      if (s.place == kNone) continue;
      std::size_t i = homeOf(s.bits);
      while (slots_[i].place != kNone) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  unsigned shift_ = 32;
  std::size_t size_ = 0;
};

// The hash of a key made of an owner's address and a name (an object's
// parent and its own name), as the sibling tables file their objects.
inline std::uint64_t hashOfNamed(const void* owner, std::string_view name) {
  return std::hash<std::string_view>{}(name) ^ (reinterpret_cast<std::uintptr_t>(owner) * 0x9e3779b97f4a7c15ull);
}

}  // namespace platform
