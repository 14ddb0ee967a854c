#pragma once
// A hash map kept in one array (open addressing, linear probing, erasing by
// shifting the entries after it back): no allocation per entry, so filling
// and emptying it for a scene of many objects costs a few array writes per
// object, and a lookup touches one or two cache lines. Used by the scene
// index and the scene builder.
//
// `Hash` and `Eq` may be transparent: find() and erase() take any key type
// they accept. A key may be changed in place (keyAt) only to a key that
// hashes and compares the same (a view of equal text elsewhere).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

template <class Key, class Value, class Hash, class Eq>
class FlatMap {
  struct Slot {
    std::optional<std::pair<Key, Value>> entry;
  };

 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Room for `n` entries in all without growing.
  void reserve(std::size_t n) {
    std::size_t want = 16;
    while (want < 2 * n) want *= 2;
    if (want > slots_.size()) rehash(want);
  }

  void clear() {
    if (size_ == 0) return;
    for (Slot& s : slots_) s.entry.reset();
    size_ = 0;
  }

  template <class K>
  Value* find(const K& key) {
    const std::size_t i = locate(key);
    return i == kNone ? nullptr : &slots_[i].entry->second;
  }
  template <class K>
  const Value* find(const K& key) const {
    const std::size_t i = locate(key);
    return i == kNone ? nullptr : &slots_[i].entry->second;
  }
  template <class K>
  bool contains(const K& key) const {
    return locate(key) != kNone;
  }
  // The stored key equal to `key`, to be pointed at an equal one elsewhere.
  template <class K>
  Key* keyAt(const K& key) {
    const std::size_t i = locate(key);
    return i == kNone ? nullptr : &slots_[i].entry->first;
  }

  // The value under `key`, made from `args` if there was none; the flag
  // tells whether it was made.
  template <class K, class... Args>
  std::pair<Value*, bool> tryEmplace(K&& key, Args&&... args) {
    if (2 * (size_ + 1) > slots_.size()) rehash(slots_.empty() ? 16 : 2 * slots_.size());
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.entry) {
        s.entry.emplace(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                        std::forward_as_tuple(std::forward<Args>(args)...));
        ++size_;
        return {&s.entry->second, true};
      }
      if (Eq{}(s.entry->first, key)) return {&s.entry->second, false};
    }
  }

  template <class K>
  bool erase(const K& key) {
    std::size_t hole = locate(key);
    if (hole == kNone) return false;
    slots_[hole].entry.reset();
    --size_;
    // Entries after the hole that would not be found past it move back.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = (hole + 1) & mask; slots_[j].entry; j = (j + 1) & mask) {
      const std::size_t h = home(slots_[j].entry->first);
      // j's entry may fill the hole when its home is not in (hole, j].
      const bool between = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
      if (between) continue;
      slots_[hole].entry = std::move(slots_[j].entry);
      slots_[j].entry.reset();
      hole = j;
    }
    return true;
  }

  // Calls `f(key, value)` for every entry, in no particular order.
  template <class F>
  void forEach(F&& f) {
    for (Slot& s : slots_)
      if (s.entry) f(s.entry->first, s.entry->second);
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  template <class K>
  std::size_t home(const K& key) const {
    // Fibonacci hashing spreads hashes that differ only in their low or
    // high bits (pointers, short texts) over the whole table.
    const std::uint64_t h = static_cast<std::uint64_t>(Hash{}(key)) * 0x9e3779b97f4a7c15ull;
    return static_cast<std::size_t>(h >> shift_);
  }

  template <class K>
  std::size_t locate(const K& key) const {
    if (size_ == 0) return kNone;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.entry) return kNone;
      if (Eq{}(s.entry->first, key)) return i;
    }
  }

  void rehash(std::size_t capacity) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.resize(capacity);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(capacity));
    size_ = 0;
    const std::size_t mask = capacity - 1;
    for (Slot& s : old) {
      if (!s.entry) continue;
      std::size_t i = home(s.entry->first);
      while (slots_[i].entry) i = (i + 1) & mask;
      slots_[i].entry = std::move(s.entry);
      ++size_;
    }
  }

  std::vector<Slot> slots_;
  unsigned shift_ = 64;
  std::size_t size_ = 0;
};

}  // namespace platform
