#include "books/animals/extra_animal_activation.hpp"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/components/switchboard.hpp"

namespace arbook::animals {

namespace {

using Board = ExtraAnimalActivation;

// One handler per entry of the group table, in declaration order.
enum class Handler : std::size_t {
#define ARBOOK_MEMBER_ENUM(Model, handler) handler,
#define ARBOOK_HIDE_ENUM(handler) handler,
  ARBOOK_VARIANT_GROUPS(ARBOOK_MEMBER_ENUM, ARBOOK_HIDE_ENUM)
#undef ARBOOK_MEMBER_ENUM
#undef ARBOOK_HIDE_ENUM
  Count
};
constexpr std::size_t kHandlerCount = static_cast<std::size_t>(Handler::Count);

// The group table as data: a member row names its handler (and member
// function) and its model slot (its card slot is the model's name and "UI");
// a hide row closes the group made of the member rows since the last one.
struct Row {
  std::string_view handler;
  void (Board::*call)();
  std::string_view model;  // empty on a hide row
};
const Row kRows[] = {
#define ARBOOK_MEMBER_ROW(Model, handler) {#handler, &Board::handler, #Model},
#define ARBOOK_HIDE_ROW(handler) {#handler, &Board::handler, {}},
    ARBOOK_VARIANT_GROUPS(ARBOOK_MEMBER_ROW, ARBOOK_HIDE_ROW)
#undef ARBOOK_MEMBER_ROW
#undef ARBOOK_HIDE_ROW
};
static_assert(std::size(kRows) == kHandlerCount);

// The step line of one of a group's handlers. `shown` is the member a member
// handler picks; a group hide handler passes none and skips the first member.
// Models first, then cards, each in group order.
std::string groupSteps(const std::vector<const Row*>& members, const Row* shown) {
  std::string out;
  const std::size_t first = shown ? 0 : 1;
  for (std::string_view suffix : {"", "UI"})
    for (std::size_t j = first; j < members.size(); ++j) {
      if (!out.empty()) out += ' ';
      out += members[j] == shown ? '+' : '-';
      out += members[j]->model;
      out += suffix;
    }
  return out;
}

// The slots, and every handler with its steps, derived from the group table
// once.
const platform::Switchboard<Board>& board() {
  static const platform::Switchboard<Board> table = [] {
    platform::SlotTable<Board> slots({
#define ARBOOK_SLOT_ENTRY(Model, handler) {#Model, &Board::Model}, {#Model "UI", &Board::Model##UI},
#define ARBOOK_NO_SLOT(handler)
        ARBOOK_VARIANT_GROUPS(ARBOOK_SLOT_ENTRY, ARBOOK_NO_SLOT)
#undef ARBOOK_SLOT_ENTRY
#undef ARBOOK_NO_SLOT
    });
    std::vector<platform::Switchboard<Board>::Handler> handlers;
    for (const Row& row : kRows) handlers.push_back({row.handler, row.call, {}});
    std::vector<const Row*> members;
    std::vector<std::size_t> memberIndex;
    for (std::size_t i = 0; i < kHandlerCount; ++i) {
      const Row& row = kRows[i];
      if (!row.model.empty()) {
        members.push_back(&row);
        memberIndex.push_back(i);
        continue;
      }
      if (members.empty()) throw std::logic_error("group hide '" + std::string(row.handler) + "' has no members");
      for (std::size_t m = 0; m < members.size(); ++m)
        handlers[memberIndex[m]].steps = groupSteps(members, members[m]);
      handlers[i].steps = groupSteps(members, nullptr);
      members.clear();
      memberIndex.clear();
    }
    if (!members.empty()) throw std::logic_error("the last variant group has no group hide handler");
    return platform::Switchboard<Board>(std::move(slots), std::move(handlers));
  }();
  return table;
}

}  // namespace

// Registering the class works the step lists out, not the first click.
void ExtraAnimalActivation::bind(platform::ClassBuilder<ExtraAnimalActivation>& b) { board().bind(b); }

#define ARBOOK_MEMBER_DEFINE(Model, handler) \
  void ExtraAnimalActivation::handler() { board().run(*this, Handler::handler); }
#define ARBOOK_HIDE_DEFINE(handler) \
  void ExtraAnimalActivation::handler() { board().run(*this, Handler::handler); }
ARBOOK_VARIANT_GROUPS(ARBOOK_MEMBER_DEFINE, ARBOOK_HIDE_DEFINE)
#undef ARBOOK_MEMBER_DEFINE
#undef ARBOOK_HIDE_DEFINE

}  // namespace arbook::animals
