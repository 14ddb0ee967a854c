#pragma once
// Building blocks for switchboards: components whose handlers only show or
// hide the objects their slots refer to, always in one fixed order.
//
// A board class keeps one Switchboard: its SlotTable (slot name -> member)
// and its handlers, each with the writes it makes. Both are built once, when
// the class registers, from the names the board's own code lists; so a
// handler call is a walk over member pointers and looks nothing up by name:
//
//   static const Switchboard<Board> board = [] {    // once per class
//     SlotTable<Board> slots({{"Lamp", &Board::Lamp}, {"Spark", &Board::Spark}});
//     WriteList<Board> on = slots.writes("Lamp Spark", true);
//     return Switchboard<Board>(std::move(slots), {{"lampOn", &Board::lampOn, std::move(on)}});
//   }();
//   board.bind(b);         // in Board::bind
//   board.run(*this, 0);   // in Board::lampOn, the first handler
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

namespace arbook {

template <class Board>
using SlotMember = platform::ObjectSlot Board::*;

// One write of a handler: the slot whose object it sets, and the value.
template <class Board>
struct SlotWrite {
  SlotMember<Board> member;
  bool value;
};

// The writes one handler makes, in order.
template <class Board>
using WriteList = std::vector<SlotWrite<Board>>;

// Sets the active flag of each slot's object, in order. The first slot that
// is empty or whose object is gone raises platform::NullReference for that
// slot and ends the walk; flags already set keep their new value, and the
// slots after it are left alone.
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

  // Writes of `value` to the slots `names`, in order.
  template <class Names>
    requires(!std::is_convertible_v<const Names&, std::string_view>)
  WriteList<Board> writes(const Names& names, bool value) const {
    WriteList<Board> out;
    for (const auto& n : names) out.push_back({member(n), value});
    return out;
  }
  // Names separated by spaces: "Bat BatUI Magic".
  WriteList<Board> writes(std::string_view names, bool value) const { return writes(splitNames(names), value); }

  // Registers every slot as a field the scene data fills, in declaration order.
  void bind(platform::ClassBuilder<Board>& b) const {
    for (const Entry& e : entries_) b.field(std::string(e.name), e.member);
  }

 private:
  std::vector<Entry> entries_;
  std::map<std::string_view, SlotMember<Board>, std::less<>> byName_;
};

// One handler of a board as it registers: its name, its member function and
// the writes it makes, in order.
template <class Board>
struct BoardHandler {
  std::string_view name;
  void (Board::*member)();
  WriteList<Board> writes;
};

// Everything a board registers with the class database, and the writes of
// each of its handlers. A board builds its one Switchboard when its class
// registers; a handler call then runs its own entry.
template <class Board>
class Switchboard {
 public:
  Switchboard(SlotTable<Board> slots, std::vector<BoardHandler<Board>> handlers)
      : slots_(std::move(slots)), handlers_(std::move(handlers)) {}

  // Registers the slots as fields, in declaration order, then the handlers,
  // in the order given.
  void bind(platform::ClassBuilder<Board>& b) const {
    slots_.bind(b);
    for (const BoardHandler<Board>& h : handlers_) b.handler(std::string(h.name), h.member);
  }

  // Makes the writes of the handler at `index` in the order given (a number,
  // or an enumerator that numbers the handlers).
  template <class Index>
    requires(std::is_integral_v<Index> || std::is_enum_v<Index>)
  void run(const Board& board, Index index) const {
    writeSlots(board, handlers_[static_cast<std::size_t>(index)].writes);
  }

 private:
  SlotTable<Board> slots_;
  std::vector<BoardHandler<Board>> handlers_;
};

}  // namespace arbook

// Rows for a board's X-macro lists, where `Board` names the board's class:
// a SlotTable entry, a handler's name and member, and an enumerator that
// numbers the handlers in list order.
#define ARBOOK_SWITCHBOARD_SLOT(name) {#name, &Board::name},
#define ARBOOK_SWITCHBOARD_HANDLER(name) {#name, &Board::name, {}},
#define ARBOOK_SWITCHBOARD_ENUM(name) name,
