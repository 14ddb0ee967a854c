#pragma once
// Switchboards: components whose handlers only switch the objects in their
// slots on and off, always in one fixed order (the menu panels, the books'
// page boards). This is the one way every board of the app is written.
//
// A board lists its object slots under their names, in declaration order,
// and each handler with its steps as one line of text:
//
//   "+Lamp -Door +Spark"   switch Lamp's object on, Door's off, Spark's on
//   "te.MoveAll"           call MoveAll on the component in slot `te`
//
// Boards with big tables build these lines from a rule plus its exceptions;
// small boards write them out. The lines are read once, when the class
// registers, into member pointers: a handler call walks its steps and looks
// nothing up by name. The steps are also registered with the class
// (HandlerInfo::writes), so `arbook classes` and the content checker see what
// each handler does.
//
//   class Board : public platform::Component {
//     ARBOOK_CLASS(Board)
//    public:
//     platform::ObjectSlot Lamp, Door;
//     void open();
//   };
//   const platform::Switchboard<Board>& board() {
//     static const platform::Switchboard<Board> b({{"Lamp", &Board::Lamp}, {"Door", &Board::Door}},
//                                                 {{"open", &Board::open, "+Lamp -Door"}});
//     return b;
//   }
//   void Board::bind(platform::ClassBuilder<Board>& b) { board().bind(b); }
//   void Board::open() { board().run(*this, 0); }
//
// A line that names a slot or call the board does not have, or a step without
// its sign, is a slip in the board's own code and raises std::logic_error
// when the class registers.
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

namespace platform {

template <class Board>
using SlotMember = ObjectSlot Board::*;

// The words of a step line, split at spaces.
std::vector<std::string_view> stepWords(std::string_view line);

// "+Name" or "-Name" for each of `names`, in order, as one step line.
std::string switchLine(bool on, const std::vector<std::string>& names);

// A step that is not a flag write: calling `handler` on the component in the
// board's field `slot` (a field the board registers itself). The step line
// names it "slot.handler".
template <class Board>
struct SlotCall {
  std::string_view slot;
  std::string_view handler;
  void (*run)(const Board&);
};

// The steps of one step line, ready to run.
template <class Board>
class Steps {
 public:
  struct Step {
    SlotMember<Board> member = nullptr;   // a flag write, or
    void (*call)(const Board&) = nullptr;  // a call
    bool value = false;
  };

  Steps() = default;
  Steps(std::vector<Step> steps, std::vector<SlotWrite> described)
      : steps_(std::move(steps)), described_(std::move(described)) {}

  // Makes the steps in order. The first slot that is empty or whose object is
  // gone raises NullReference for that slot and ends the walk; the steps
  // before it stand, the ones after it are not made.
  void run(const Board& board) const {
    for (const Step& s : steps_) {
      if (s.call)
        s.call(board);
      else
        (board.*s.member)->setActive(s.value);
    }
  }
  // The same steps as the class registers them.
  const std::vector<SlotWrite>& described() const { return described_; }

 private:
  std::vector<Step> steps_;
  std::vector<SlotWrite> described_;
};

// A board's object slots under their names, in declaration order, and the
// calls its step lines may name.
template <class Board>
class SlotTable {
 public:
  struct Entry {
    std::string_view name;
    SlotMember<Board> member;
  };

  // `entries` names every slot once.
  explicit SlotTable(std::vector<Entry> entries, std::vector<SlotCall<Board>> calls = {})
      : entries_(std::move(entries)), calls_(std::move(calls)) {
    for (const Entry& e : entries_)
      if (!byName_.emplace(e.name, e.member).second)
        throw std::logic_error("slot '" + std::string(e.name) + "' is listed twice");
  }

  const std::vector<Entry>& entries() const { return entries_; }

  // The steps of `line` ("+Lamp -Door te.MoveAll").
  Steps<Board> steps(std::string_view line) const {
    std::vector<typename Steps<Board>::Step> steps;
    std::vector<SlotWrite> described;
    for (std::string_view w : stepWords(line)) {
      if (w.size() >= 2 && (w.front() == '+' || w.front() == '-')) {
        const std::string_view name = w.substr(1);
        auto it = byName_.find(name);
        if (it == byName_.end()) throw std::logic_error("no slot named '" + std::string(name) + "'");
        steps.push_back({it->second, nullptr, w.front() == '+'});
        described.push_back({std::string(name), w.front() == '+', {}});
        continue;
      }
      const SlotCall<Board>* call = findCall(w);
      if (!call) throw std::logic_error("step '" + std::string(w) + "' is neither +Slot, -Slot nor a call");
      steps.push_back({nullptr, call->run, false});
      described.push_back({std::string(call->slot), false, std::string(call->handler)});
    }
    return Steps<Board>(std::move(steps), std::move(described));
  }

  // Registers every slot as a field the scene data fills, in declaration order.
  void bind(ClassBuilder<Board>& b) const {
    for (const Entry& e : entries_) b.field(std::string(e.name), e.member);
  }

 private:
  const SlotCall<Board>* findCall(std::string_view word) const {
    for (const SlotCall<Board>& c : calls_)
      if (word.size() == c.slot.size() + 1 + c.handler.size() && word.starts_with(c.slot) &&
          word[c.slot.size()] == '.' && word.ends_with(c.handler))
        return &c;
    return nullptr;
  }

  std::vector<Entry> entries_;
  std::vector<SlotCall<Board>> calls_;
  std::map<std::string_view, SlotMember<Board>, std::less<>> byName_;
};

// A board's slots and its handlers, each with its step line.
template <class Board>
class Switchboard {
 public:
  struct Handler {
    std::string_view name;
    void (Board::*member)();
    std::string steps;  // "+Lamp -Door"
  };

  Switchboard(SlotTable<Board> slots, std::vector<Handler> handlers) : slots_(std::move(slots)) {
    for (Handler& h : handlers) handlers_.push_back({h.name, h.member, slots_.steps(h.steps)});
  }

  // Registers the slots as fields, in declaration order, then the handlers
  // with their steps, in the order given.
  void bind(ClassBuilder<Board>& b) const {
    slots_.bind(b);
    for (const Entry& h : handlers_) b.handler(std::string(h.name), h.member, h.steps.described());
  }

  // Makes the steps of the handler at `index` (a number, or an enumerator
  // that numbers the handlers in list order).
  template <class Index>
    requires(std::is_integral_v<Index> || std::is_enum_v<Index>)
  void run(const Board& board, Index index) const {
    handlers_[static_cast<std::size_t>(index)].steps.run(board);
  }

  const SlotTable<Board>& slots() const { return slots_; }

 private:
  struct Entry {
    std::string_view name;
    void (Board::*member)();
    Steps<Board> steps;
  };
  SlotTable<Board> slots_;
  std::vector<Entry> handlers_;
};

}  // namespace platform

// Rows for a board's X-macro lists, where `Board` names the board's class: a
// slot entry, and an enumerator that numbers the handlers in list order.
#define ARBOOK_SWITCHBOARD_SLOT(name) {#name, &Board::name},
#define ARBOOK_SWITCHBOARD_ENUM(name) name,
