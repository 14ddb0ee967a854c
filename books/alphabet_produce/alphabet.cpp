/*
 * Turns the rows of the letter and extras lists into two working boards, one per component class.
 * Each board is a function-local static that pairs slot names with members and handler names with
 * a line of "+slot" or "-slot" steps. bind hands the class builder to that board, and every
 * generated handler passes its own object and enumerator to the same board's run.
 */
#include "books/alphabet_produce/alphabet.hpp"

#include <cstddef>

#include "platform/components/switchboard.hpp"

namespace arbook::alphabet {

namespace {

// ---------------------------------------------------------------- ActivationController

// Every letter: its content, then the shared sparkle effect.
enum class Letter : std::size_t {
// Row A gives a = 0 and ad = 1, row B gives b = 2 and bd = 3: the same order as the entries in
// letterBoard. Keep the two expansions in step.
#define ARBOOK_ENUM(Slot, show, hide, open, close) show, hide,
  ARBOOK_ALPHABET_LETTERS(ARBOOK_ENUM)
#undef ARBOOK_ENUM
};

const platform::Switchboard<ActivationController>& letterBoard() {
  using B = ActivationController;
  static const platform::Switchboard<B> board(
      platform::SlotTable<B>({
#define ARBOOK_ENTRY(Slot, show, hide, open, close) {#Slot, &B::Slot},
          ARBOOK_ALPHABET_LETTERS(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
              {"Spark", &B::Spark},
      }),
      {
#define ARBOOK_ENTRY(Slot, show, hide, open, close) \
  {#show, &B::show, "+" #Slot " +Spark"}, {#hide, &B::hide, "-" #Slot " -Spark"},
          ARBOOK_ALPHABET_LETTERS(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
      });
  return board;
}

// ---------------------------------------------------------------- UI

// Every panel handler: its one object, nothing else. The letter panels come
// first, then the two further objects.
enum class Panel : std::size_t {
// The 26 letter rows take 0 to 51, then ALightY is 52, DLightY 53, AJoker 54 and DJoker 55.
#define ARBOOK_ENUM(Slot, open, close) open, close,
#define ARBOOK_LETTER_ENUM(Slot, show, hide, open, close) ARBOOK_ENUM(Slot, open, close)
  ARBOOK_ALPHABET_LETTERS(ARBOOK_LETTER_ENUM) ARBOOK_ALPHABET_UI_EXTRAS(ARBOOK_ENUM)
#undef ARBOOK_LETTER_ENUM
#undef ARBOOK_ENUM
};

const platform::Switchboard<UI>& panelBoard() {
  using B = UI;
  // Slots start with joker and YLight while handlers start with the letters; the orders may differ
  // because steps refer to slots by name, as in "+YLight" for ALightY.
  static const platform::Switchboard<B> board(
      platform::SlotTable<B>({
          {"joker", &B::joker},
          {"YLight", &B::YLight},
#define ARBOOK_ENTRY(Slot, show, hide, open, close) {#Slot, &B::Slot},
          ARBOOK_ALPHABET_LETTERS(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
      }),
      {
#define ARBOOK_ENTRY(Slot, open, close) {#open, &B::open, "+" #Slot}, {#close, &B::close, "-" #Slot},
#define ARBOOK_LETTER_ENTRY(Slot, show, hide, open, close) ARBOOK_ENTRY(Slot, open, close)
          ARBOOK_ALPHABET_LETTERS(ARBOOK_LETTER_ENTRY) ARBOOK_ALPHABET_UI_EXTRAS(ARBOOK_ENTRY)
#undef ARBOOK_LETTER_ENTRY
#undef ARBOOK_ENTRY
      });
  return board;
}

}  // namespace

void ActivationController::bind(platform::ClassBuilder<ActivationController>& b) { letterBoard().bind(b); }

#define ARBOOK_DEFINE(Slot, show, hide, open, close)                              \
  void ActivationController::show() { letterBoard().run(*this, Letter::show); } \
  void ActivationController::hide() { letterBoard().run(*this, Letter::hide); }
ARBOOK_ALPHABET_LETTERS(ARBOOK_DEFINE)
#undef ARBOOK_DEFINE

void UI::bind(platform::ClassBuilder<UI>& b) { panelBoard().bind(b); }

#define ARBOOK_DEFINE(Slot, open, close)                            \
  void UI::open() { panelBoard().run(*this, Panel::open); } \
  void UI::close() { panelBoard().run(*this, Panel::close); }
// Letter rows carry five columns, so this adapter drops show and hide. ARBOOK_DEFINE must stay
// defined until the lists below have expanded.
#define ARBOOK_LETTER_DEFINE(Slot, show, hide, open, close) ARBOOK_DEFINE(Slot, open, close)
ARBOOK_ALPHABET_LETTERS(ARBOOK_LETTER_DEFINE)
ARBOOK_ALPHABET_UI_EXTRAS(ARBOOK_DEFINE)
#undef ARBOOK_LETTER_DEFINE
#undef ARBOOK_DEFINE

}  // namespace arbook::alphabet
