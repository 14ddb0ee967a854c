#include "books/alphabet_produce/alphabet.hpp"

#include "books/animals/switchboard.hpp"

namespace arbook::alphabet {

namespace {

const SlotTable<ActivationController>& letterSlots() {
  static const SlotTable<ActivationController> table({
#define ARBOOK_ENTRY(Slot, show, hide, open, close) {#Slot, &ActivationController::Slot},
      ARBOOK_ALPHABET_LETTERS(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
          {"Spark", &ActivationController::Spark},
  });
  return table;
}

const SlotTable<UI>& panelSlots() {
  static const SlotTable<UI> table({{"joker", &UI::joker},
                                    {"YLight", &UI::YLight},
#define ARBOOK_ENTRY(Slot, show, hide, open, close) {#Slot, &UI::Slot},
                                    ARBOOK_ALPHABET_LETTERS(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
  });
  return table;
}

}  // namespace

// ---------------------------------------------------------------- ActivationController

void ActivationController::bind(platform::ClassBuilder<ActivationController>& b) {
  letterSlots().bind(b);
#define ARBOOK_BIND(Slot, show, hide, open, close) \
  b.handler(#show, &ActivationController::show);   \
  b.handler(#hide, &ActivationController::hide);
  ARBOOK_ALPHABET_LETTERS(ARBOOK_BIND)
#undef ARBOOK_BIND
}

// Every letter: its content, then the shared sparkle effect.
#define ARBOOK_DEFINE(Slot, show, hide, open, close)                       \
  void ActivationController::show() { writeSlots({&Slot, &Spark}, true); } \
  void ActivationController::hide() { writeSlots({&Slot, &Spark}, false); }
ARBOOK_ALPHABET_LETTERS(ARBOOK_DEFINE)
#undef ARBOOK_DEFINE

// ---------------------------------------------------------------- UI

// The letter panels and the two further objects take the same handlers; the
// letter rows pass on their panel columns.
#define ARBOOK_PANEL_BIND(Slot, open, close) \
  b.handler(#open, &UI::open);               \
  b.handler(#close, &UI::close);
#define ARBOOK_LETTER_PANEL_BIND(Slot, show, hide, open, close) ARBOOK_PANEL_BIND(Slot, open, close)

void UI::bind(platform::ClassBuilder<UI>& b) {
  panelSlots().bind(b);
  ARBOOK_ALPHABET_LETTERS(ARBOOK_LETTER_PANEL_BIND)
  ARBOOK_ALPHABET_UI_EXTRAS(ARBOOK_PANEL_BIND)
}

#undef ARBOOK_LETTER_PANEL_BIND
#undef ARBOOK_PANEL_BIND

// Every panel handler: its one object, nothing else.
#define ARBOOK_PANEL_DEFINE(Slot, open, close)   \
  void UI::open() { writeSlots({&Slot}, true); } \
  void UI::close() { writeSlots({&Slot}, false); }
#define ARBOOK_LETTER_PANEL_DEFINE(Slot, show, hide, open, close) ARBOOK_PANEL_DEFINE(Slot, open, close)
ARBOOK_ALPHABET_LETTERS(ARBOOK_LETTER_PANEL_DEFINE)
ARBOOK_ALPHABET_UI_EXTRAS(ARBOOK_PANEL_DEFINE)
#undef ARBOOK_LETTER_PANEL_DEFINE
#undef ARBOOK_PANEL_DEFINE

}  // namespace arbook::alphabet
