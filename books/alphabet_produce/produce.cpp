#include "books/alphabet_produce/produce.hpp"

#include <cstddef>

#include "platform/components/switchboard.hpp"

namespace arbook::produce {

namespace {

// Every show handler of both books: the item's model, the character, the
// item's talk object, the sparkle effect, then the motion. Every hide handler:
// the same four objects off, in the same order. An empty slot stops a handler
// where it stands (an empty `te` leaves the four objects shown).
//
// The boards' slots in declaration order (models, talk objects, Magic, Boy;
// `te` is bound after them) and their handlers in page order, show before
// hide. `Board` names the class, `LIST` its list of items.
#define ARBOOK_MODEL_ENTRY(Model, Handler) {#Model, &Board::Model},
#define ARBOOK_TALK_ENTRY(Model, Handler) {#Model "Talk", &Board::Model##Talk},
#define ARBOOK_HANDLER_ENTRY(Model, Handler)                                         \
  {#Handler "A", &Board::Handler##A, "+" #Model " +Boy +" #Model "Talk +Magic te.MoveAll"}, \
      {#Handler "D", &Board::Handler##D, "-" #Model " -Boy -" #Model "Talk -Magic"},
#define ARBOOK_HANDLER_ENUM(Model, Handler) Handler##A, Handler##D,
// clang-format off
#define ARBOOK_BOARD(LIST)                                                              \
  platform::Switchboard<Board>(                                                         \
      platform::SlotTable<Board>({LIST(ARBOOK_MODEL_ENTRY) LIST(ARBOOK_TALK_ENTRY)      \
                                  {"Magic", &Board::Magic}, {"Boy", &Board::Boy}},      \
                                 {{"te", "MoveAll", [](const Board& b) { b.te->MoveAll(); }}}), \
      {LIST(ARBOOK_HANDLER_ENTRY)})
// clang-format on

enum class FruitPage : std::size_t { ARBOOK_FRUITS(ARBOOK_HANDLER_ENUM) };
enum class VeggiePage : std::size_t { ARBOOK_VEGGIES(ARBOOK_HANDLER_ENUM) };

const platform::Switchboard<FruitsAD>& fruitsBoard() {
  using Board = FruitsAD;
  static const platform::Switchboard<Board> board = ARBOOK_BOARD(ARBOOK_FRUITS);
  return board;
}

const platform::Switchboard<VeggiesAD>& veggiesBoard() {
  using Board = VeggiesAD;
  static const platform::Switchboard<Board> board = ARBOOK_BOARD(ARBOOK_VEGGIES);
  return board;
}

#undef ARBOOK_BOARD
#undef ARBOOK_HANDLER_ENUM
#undef ARBOOK_HANDLER_ENTRY
#undef ARBOOK_TALK_ENTRY
#undef ARBOOK_MODEL_ENTRY

}  // namespace

void FruitsAD::bind(platform::ClassBuilder<FruitsAD>& b) {
  fruitsBoard().bind(b);
  b.field("te", &FruitsAD::te);
}

void VeggiesAD::bind(platform::ClassBuilder<VeggiesAD>& b) {
  veggiesBoard().bind(b);
  b.field("te", &VeggiesAD::te);
}

#define ARBOOK_DEFINE(Board, board, Page, Model, Handler)                  \
  void Board::Handler##A() { board().run(*this, Page::Handler##A); } \
  void Board::Handler##D() { board().run(*this, Page::Handler##D); }
#define ARBOOK_DEFINE_FRUIT(Model, Handler) ARBOOK_DEFINE(FruitsAD, fruitsBoard, FruitPage, Model, Handler)
#define ARBOOK_DEFINE_VEGGIE(Model, Handler) ARBOOK_DEFINE(VeggiesAD, veggiesBoard, VeggiePage, Model, Handler)
ARBOOK_FRUITS(ARBOOK_DEFINE_FRUIT)
ARBOOK_VEGGIES(ARBOOK_DEFINE_VEGGIE)
#undef ARBOOK_DEFINE_FRUIT
#undef ARBOOK_DEFINE_VEGGIE
#undef ARBOOK_DEFINE

}  // namespace arbook::produce
