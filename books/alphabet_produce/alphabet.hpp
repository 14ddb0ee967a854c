#pragma once
// The alphabet book's two switchboards.
//
// ActivationController shows and hides a letter's content: the page's found
// event calls the letter's show handler (a ... z), its lost event the hide
// handler (ad ... zd). Both write the letter's slot and then the sparkle
// effect Spark, which every letter shares.
//
// UI opens and closes the letter panels, one handler pair per letter, plus a
// pair each for the objects in `joker` and `YLight`. Every UI handler writes
// its one slot and nothing else.
//
// The two boards share no slot and never call each other. The names come
// from the rows of alphabet_book.hpp.
#include "books/alphabet_produce/alphabet_book.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

namespace arbook::alphabet {

class ActivationController : public platform::Component {
  ARBOOK_CLASS(ActivationController)

 public:
#define ARBOOK_LETTER_SLOT(Slot, show, hide, open, close) ::platform::ObjectSlot Slot;
  ARBOOK_ALPHABET_LETTERS(ARBOOK_LETTER_SLOT)
#undef ARBOOK_LETTER_SLOT
  platform::ObjectSlot Spark;

  // Shows (or hides) the letter's content and the sparkle effect.
#define ARBOOK_LETTER_HANDLERS(Slot, show, hide, open, close) \
  void show();                                                \
  void hide();
  ARBOOK_ALPHABET_LETTERS(ARBOOK_LETTER_HANDLERS)
#undef ARBOOK_LETTER_HANDLERS
};

class UI : public platform::Component {
  ARBOOK_CLASS(UI)

 public:
  platform::ObjectSlot joker;
  platform::ObjectSlot YLight;
#define ARBOOK_PANEL_SLOT(Slot, show, hide, open, close) ::platform::ObjectSlot Slot;
  ARBOOK_ALPHABET_LETTERS(ARBOOK_PANEL_SLOT)
#undef ARBOOK_PANEL_SLOT

  // Opens (or closes) the one object the handler is named for.
#define ARBOOK_PANEL_HANDLERS(Slot, open, close) \
  void open();                                   \
  void close();
#define ARBOOK_LETTER_PANEL_HANDLERS(Slot, show, hide, open, close) ARBOOK_PANEL_HANDLERS(Slot, open, close)
  ARBOOK_ALPHABET_LETTERS(ARBOOK_LETTER_PANEL_HANDLERS)
  ARBOOK_ALPHABET_UI_EXTRAS(ARBOOK_PANEL_HANDLERS)
#undef ARBOOK_LETTER_PANEL_HANDLERS
#undef ARBOOK_PANEL_HANDLERS
};

}  // namespace arbook::alphabet
