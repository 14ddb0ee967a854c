#include "books/alphabet_produce/produce.hpp"

#include "books/animals/switchboard.hpp"

namespace arbook::produce {

namespace {

// Every show handler of both books: the item's model, the character, the
// item's talk object, the sparkle effect, then the motion. An empty slot
// stops it where it stands (an empty `te` leaves the four objects shown).
template <class Board>
void showItem(Board& board, const platform::ObjectSlot& model, const platform::ObjectSlot& talk) {
  writeSlots({&model, &board.Boy, &talk, &board.Magic}, true);
  board.te->MoveAll();
}

// Every hide handler: the same four objects off, in the same order.
template <class Board>
void hideItem(Board& board, const platform::ObjectSlot& model, const platform::ObjectSlot& talk) {
  writeSlots({&model, &board.Boy, &talk, &board.Magic}, false);
}

}  // namespace

// Registers a board's slots in declaration order (models, talk objects,
// Magic, Boy, te) and its handlers in page order, show before hide. `Board`
// names the class being bound, `LIST` its list of items.
#define ARBOOK_MODEL_ENTRY(Model, Handler) {#Model, &Board::Model},
#define ARBOOK_TALK_ENTRY(Model, Handler) {#Model "Talk", &Board::Model##Talk},
#define ARBOOK_HANDLER_ENTRY(Model, Handler)   \
  b.handler(#Handler "A", &Board::Handler##A); \
  b.handler(#Handler "D", &Board::Handler##D);
// clang-format off
#define ARBOOK_BIND_BOARD(LIST)                                          \
  static const SlotTable<Board> slots({                                  \
      LIST(ARBOOK_MODEL_ENTRY)                                           \
      LIST(ARBOOK_TALK_ENTRY)                                            \
      {"Magic", &Board::Magic},                                          \
      {"Boy", &Board::Boy},                                              \
  });                                                                    \
  slots.bind(b);                                                         \
  b.field("te", &Board::te);                                             \
  LIST(ARBOOK_HANDLER_ENTRY)
// clang-format on

void FruitsAD::bind(platform::ClassBuilder<FruitsAD>& b) {
  using Board = FruitsAD;
  ARBOOK_BIND_BOARD(ARBOOK_FRUITS)
}

void VeggiesAD::bind(platform::ClassBuilder<VeggiesAD>& b) {
  using Board = VeggiesAD;
  ARBOOK_BIND_BOARD(ARBOOK_VEGGIES)
}

#undef ARBOOK_BIND_BOARD
#undef ARBOOK_MODEL_ENTRY
#undef ARBOOK_TALK_ENTRY
#undef ARBOOK_HANDLER_ENTRY

#define ARBOOK_DEFINE(Board, Model, Handler)                        \
  void Board::Handler##A() { showItem(*this, Model, Model##Talk); } \
  void Board::Handler##D() { hideItem(*this, Model, Model##Talk); }
#define ARBOOK_DEFINE_FRUIT(Model, Handler) ARBOOK_DEFINE(FruitsAD, Model, Handler)
#define ARBOOK_DEFINE_VEGGIE(Model, Handler) ARBOOK_DEFINE(VeggiesAD, Model, Handler)
ARBOOK_FRUITS(ARBOOK_DEFINE_FRUIT)
ARBOOK_VEGGIES(ARBOOK_DEFINE_VEGGIE)
#undef ARBOOK_DEFINE_FRUIT
#undef ARBOOK_DEFINE_VEGGIE
#undef ARBOOK_DEFINE

}  // namespace arbook::produce
