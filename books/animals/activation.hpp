#pragma once
// The two switchboards of the first-edition animals book. `Activation` shows
// a page's objects when the tracker finds the page; `DeActivation` hides the
// same objects, in the same order, when the page is lost. The scene data binds
// the pages' found and lost events to the handlers of the same name, and fills
// the like-named slots of both boards with the same objects.
//
// What each handler writes is decided in activation.cpp.
#include "books/animals/animals_book.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

namespace arbook::animals {

#define ARBOOK_ANIMALS_SLOT_MEMBER(name) ::platform::ObjectSlot name;
#define ARBOOK_ANIMALS_HANDLER_MEMBER(name) void name();

class Activation : public platform::Component {
  ARBOOK_CLASS(Activation)

 public:
  ARBOOK_ANIMALS_BOOK_SLOTS(ARBOOK_ANIMALS_SLOT_MEMBER)
  // Switch the page's objects on.
  ARBOOK_ANIMALS_BOOK_HANDLERS(ARBOOK_ANIMALS_HANDLER_MEMBER)
};

class DeActivation : public platform::Component {
  ARBOOK_CLASS(DeActivation)

 public:
  ARBOOK_ANIMALS_BOOK_SLOTS(ARBOOK_ANIMALS_SLOT_MEMBER)
  // Switch the page's objects off.
  ARBOOK_ANIMALS_BOOK_HANDLERS(ARBOOK_ANIMALS_HANDLER_MEMBER)
};

#undef ARBOOK_ANIMALS_SLOT_MEMBER
#undef ARBOOK_ANIMALS_HANDLER_MEMBER

}  // namespace arbook::animals
