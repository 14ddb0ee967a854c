#pragma once
// The two switchboards of the ages 3-to-6 animals book. They work like the
// first edition's Activation and DeActivation (activation.hpp): the scene data
// binds each page's found event to the handler of the page's name on
// `ActivationAge3to6` and its lost event to the same name on
// `DeActivationAge3to6`, and fills like-named slots of both with the same
// objects.
//
// A page of this book carries only the animal's model and information card,
// beside the book's one sparkle effect `Magic`. Finding a page shows all
// three; losing it hides the card and the sparkle effect but leaves the model
// switched on (whether it is still drawn is the page anchor's hide setting).
//
// What each handler writes is decided in age3to6.cpp.
#include "books/animals/animals_book.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

// All 119 slots of both boards, X(Slot), in declaration order: the sparkle
// effect, the instructions and cover content, then the 58 models and the 58
// cards.
#define ARBOOK_AGE3TO6_SLOTS(X)                                \
  X(Magic) X(Instruction) X(KidsCover)                         \
  ARBOOK_AGE3TO6_ANIMALS(ARBOOK_ANIMALS_BOOK_MODEL_SLOT, X)    \
  ARBOOK_AGE3TO6_ANIMALS(ARBOOK_ANIMALS_BOOK_CARD_SLOT, X)

// All 60 page handlers, X(handler), in declaration order.
#define ARBOOK_AGE3TO6_HANDLERS(X) \
  X(Instructions) X(kidscover)     \
  ARBOOK_AGE3TO6_ANIMALS(ARBOOK_ANIMALS_BOOK_HANDLER, X)

namespace arbook::animals {

#define ARBOOK_AGE3TO6_SLOT_MEMBER(name) ::platform::ObjectSlot name;
#define ARBOOK_AGE3TO6_HANDLER_MEMBER(name) void name();

class ActivationAge3to6 : public platform::Component {
  ARBOOK_CLASS(ActivationAge3to6)

 public:
  ARBOOK_AGE3TO6_SLOTS(ARBOOK_AGE3TO6_SLOT_MEMBER)
  // Switch the page's model, card and the sparkle effect on.
  ARBOOK_AGE3TO6_HANDLERS(ARBOOK_AGE3TO6_HANDLER_MEMBER)
};

class DeActivationAge3to6 : public platform::Component {
  ARBOOK_CLASS(DeActivationAge3to6)

 public:
  ARBOOK_AGE3TO6_SLOTS(ARBOOK_AGE3TO6_SLOT_MEMBER)
  // Switch the page's card and the sparkle effect off; the model stays on.
  ARBOOK_AGE3TO6_HANDLERS(ARBOOK_AGE3TO6_HANDLER_MEMBER)
};

#undef ARBOOK_AGE3TO6_SLOT_MEMBER
#undef ARBOOK_AGE3TO6_HANDLER_MEMBER

}  // namespace arbook::animals
