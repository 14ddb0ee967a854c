#include "books/animals/extra_animal_activation.hpp"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "books/animals/switchboard.hpp"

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

// The group table as data: a member row names its handler and its two slots;
// a hide row closes the group made of the member rows since the last one.
struct Row {
  std::string_view handler;
  bool isMember;
  SlotMember<Board> model = nullptr;
  SlotMember<Board> card = nullptr;
};
const Row kRows[] = {
#define ARBOOK_MEMBER_ROW(Model, handler) {#handler, true, &Board::Model, &Board::Model##UI},
#define ARBOOK_HIDE_ROW(handler) {#handler, false},
    ARBOOK_VARIANT_GROUPS(ARBOOK_MEMBER_ROW, ARBOOK_HIDE_ROW)
#undef ARBOOK_MEMBER_ROW
#undef ARBOOK_HIDE_ROW
};
static_assert(std::size(kRows) == kHandlerCount);

const SlotTable<Board>& slotTable() {
  static const SlotTable<Board> table({
#define ARBOOK_SLOT_ENTRY(Model, handler) {#Model, &Board::Model}, {#Model "UI", &Board::Model##UI},
#define ARBOOK_NO_SLOT(handler)
      ARBOOK_VARIANT_GROUPS(ARBOOK_SLOT_ENTRY, ARBOOK_NO_SLOT)
#undef ARBOOK_SLOT_ENTRY
#undef ARBOOK_NO_SLOT
  });
  return table;
}

// The writes of one group's handlers. `shown` is the member a member handler
// picks; a group hide handler passes none and skips the first member.
WriteList<Board> groupWrites(const std::vector<const Row*>& members, const Row* shown) {
  WriteList<Board> out;
  const std::size_t first = shown ? 0 : 1;
  for (std::size_t j = first; j < members.size(); ++j) out.push_back({members[j]->model, members[j] == shown});
  for (std::size_t j = first; j < members.size(); ++j) out.push_back({members[j]->card, members[j] == shown});
  return out;
}

// Every handler's writes, by handler, derived from the group table once.
const std::array<WriteList<Board>, kHandlerCount>& handlerWrites() {
  static const auto table = [] {
    std::array<WriteList<Board>, kHandlerCount> t;
    std::vector<const Row*> members;
    std::vector<std::size_t> memberIndex;
    for (std::size_t i = 0; i < kHandlerCount; ++i) {
      const Row& row = kRows[i];
      if (row.isMember) {
        members.push_back(&row);
        memberIndex.push_back(i);
        continue;
      }
      if (members.empty()) throw std::logic_error("group hide '" + std::string(row.handler) + "' has no members");
      for (std::size_t m = 0; m < members.size(); ++m) t[memberIndex[m]] = groupWrites(members, members[m]);
      t[i] = groupWrites(members, nullptr);
      members.clear();
      memberIndex.clear();
    }
    if (!members.empty()) throw std::logic_error("the last variant group has no group hide handler");
    return t;
  }();
  return table;
}

void run(const Board& board, Handler h) { writeSlots(board, handlerWrites()[static_cast<std::size_t>(h)]); }

}  // namespace

void ExtraAnimalActivation::bind(platform::ClassBuilder<ExtraAnimalActivation>& b) {
  slotTable().bind(b);
#define ARBOOK_MEMBER_BIND(Model, name) b.handler(#name, &Board::name);
#define ARBOOK_HIDE_BIND(name) b.handler(#name, &Board::name);
  ARBOOK_VARIANT_GROUPS(ARBOOK_MEMBER_BIND, ARBOOK_HIDE_BIND)
#undef ARBOOK_MEMBER_BIND
#undef ARBOOK_HIDE_BIND
  handlerWrites();  // work the write lists out now, not at the first click
}

#define ARBOOK_MEMBER_DEFINE(Model, handler) \
  void ExtraAnimalActivation::handler() { run(*this, Handler::handler); }
#define ARBOOK_HIDE_DEFINE(handler) \
  void ExtraAnimalActivation::handler() { run(*this, Handler::handler); }
ARBOOK_VARIANT_GROUPS(ARBOOK_MEMBER_DEFINE, ARBOOK_HIDE_DEFINE)
#undef ARBOOK_MEMBER_DEFINE
#undef ARBOOK_HIDE_DEFINE

}  // namespace arbook::animals
