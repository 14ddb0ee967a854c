#pragma once
// Building blocks for switchboards: components whose handlers only show or
// hide the objects their slots refer to, always in one fixed order.
//
// A board class keeps one SlotTable (slot name -> member) built once from its
// slot list. The table registers the slots with the class database, and turns
// the names of a handler's writes into a SlotList when the class is
// registered, so that a handler call is a walk over member pointers:
//
//   const arbook::SlotTable<Board>& slots = ...;         // once per class
//   static const auto writes = slots.resolve("Lamp Spark"); // once
//   arbook::writeSlots(board, writes, true);              // every call
#include <algorithm>
#include <initializer_list>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/classdb.hpp"
#include "platform/component.hpp"

namespace arbook {

template <class Board>
using SlotMember = platform::ObjectSlot Board::*;

// The slots one handler writes, in order.
template <class Board>
using SlotList = std::vector<SlotMember<Board>>;

// Sets the active flag of the object in each slot, in order. The first slot
// that is empty or whose object is gone raises platform::NullReference for
// that slot and ends the walk; flags already set keep their new value, and
// the slots after it are left alone.
template <class Board>
void writeSlots(const Board& board, std::span<const SlotMember<Board>> slots, bool value) {
  for (SlotMember<Board> slot : slots) (board.*slot)->setActive(value);
}
template <class Board>
void writeSlots(const Board& board, const SlotList<Board>& slots, bool value) {
  writeSlots(board, std::span<const SlotMember<Board>>(slots), value);
}

// One write of a handler whose writes do not all set the same value.
template <class Board>
struct SlotWrite {
  SlotMember<Board> member;
  bool value;
};
template <class Board>
using WriteList = std::vector<SlotWrite<Board>>;

// Sets each slot's object to its own value, in order; an empty slot ends the
// walk with platform::NullReference, as above.
template <class Board>
void writeSlots(const Board& board, std::span<const SlotWrite<Board>> writes) {
  for (const SlotWrite<Board>& w : writes) (board.*w.member)->setActive(w.value);
}
template <class Board>
void writeSlots(const Board& board, const WriteList<Board>& writes) {
  writeSlots(board, std::span<const SlotWrite<Board>>(writes));
}

// The same for a list of slots named in place, for handlers written by hand.
inline void writeSlots(std::initializer_list<const platform::ObjectSlot*> slots, bool value) {
  for (const platform::ObjectSlot* slot : slots) (*slot)->setActive(value);
}

// Splits a list of names written one after the other, separated by spaces.
inline std::vector<std::string_view> splitNames(std::string_view names) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < names.size()) {
    const std::size_t begin = names.find_first_not_of(' ', at);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(names.find(' ', begin), names.size());
    out.push_back(names.substr(begin, end - begin));
    at = end;
  }
  return out;
}

// A board's object slots under their names, in declaration order.
template <class Board>
class SlotTable {
 public:
  struct Entry {
    std::string_view name;
    SlotMember<Board> member;
  };

  // `entries` must name every slot once. A repeated name is a mistake in the
  // board's own code and raises std::logic_error.
  explicit SlotTable(std::vector<Entry> entries) : entries_(std::move(entries)) {
    for (const Entry& e : entries_)
      if (!byName_.emplace(e.name, e.member).second)
        throw std::logic_error("slot '" + std::string(e.name) + "' is listed twice");
  }

  const std::vector<Entry>& entries() const { return entries_; }

  // The member of slot `name`; an unknown name raises std::logic_error.
  SlotMember<Board> member(std::string_view name) const {
    auto it = byName_.find(name);
    if (it == byName_.end()) throw std::logic_error("no slot named '" + std::string(name) + "'");
    return it->second;
  }

  template <class Names>
  SlotList<Board> resolve(const Names& names) const {
    SlotList<Board> out;
    for (const auto& n : names) out.push_back(member(n));
    return out;
  }
  // Names separated by spaces: "Bat BatUI Magic".
  SlotList<Board> resolve(std::string_view names) const { return resolve(splitNames(names)); }

  // Registers every slot as a field the scene data fills, in declaration order.
  void bind(platform::ClassBuilder<Board>& b) const {
    for (const Entry& e : entries_) b.field(std::string(e.name), e.member);
  }

 private:
  std::vector<Entry> entries_;
  std::map<std::string_view, SlotMember<Board>, std::less<>> byName_;
};

}  // namespace arbook
