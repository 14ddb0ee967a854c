#pragma once
// The switchboards of the fruits book (FruitsAD) and the vegetables book
// (VeggiesAD). A produce page shows the item's model, the book's character
// Boy, the item's talk object and the sparkle effect Magic, in that order,
// and then starts the book's pose motion: MoveAll on the TransformExtend in
// `te`. Hiding the page switches the same four objects off and leaves the
// motion alone; the pose the motion reached is never put back.
//
// Boy, Magic and the motion are shared by every page of the book, so hiding
// any page switches the character and the sparkle effect off, even while
// another page's model and talk object stay shown.
//
// Slots, in declaration order: every model, every talk object, Magic, Boy,
// te. The items and the handler names come from produce_books.hpp.
#include "books/alphabet_produce/produce_books.hpp"
#include "interaction/transform_extend.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

namespace arbook::produce {

using interaction::TransformExtend;

#define ARBOOK_PRODUCE_MODEL_SLOT(Model, Handler) ::platform::ObjectSlot Model;
#define ARBOOK_PRODUCE_TALK_SLOT(Model, Handler) ::platform::ObjectSlot Model##Talk;
#define ARBOOK_PRODUCE_HANDLERS(Model, Handler) \
  void Handler##A();                            \
  void Handler##D();

class FruitsAD : public platform::Component {
  ARBOOK_CLASS(FruitsAD)

 public:
  ARBOOK_FRUITS(ARBOOK_PRODUCE_MODEL_SLOT)
  ARBOOK_FRUITS(ARBOOK_PRODUCE_TALK_SLOT)
  platform::ObjectSlot Magic;
  platform::ObjectSlot Boy;
  platform::ComponentSlot<TransformExtend> te;

  ARBOOK_FRUITS(ARBOOK_PRODUCE_HANDLERS)
};

class VeggiesAD : public platform::Component {
  ARBOOK_CLASS(VeggiesAD)

 public:
  ARBOOK_VEGGIES(ARBOOK_PRODUCE_MODEL_SLOT)
  ARBOOK_VEGGIES(ARBOOK_PRODUCE_TALK_SLOT)
  platform::ObjectSlot Magic;
  platform::ObjectSlot Boy;
  platform::ComponentSlot<TransformExtend> te;

  ARBOOK_VEGGIES(ARBOOK_PRODUCE_HANDLERS)
};

#undef ARBOOK_PRODUCE_MODEL_SLOT
#undef ARBOOK_PRODUCE_TALK_SLOT
#undef ARBOOK_PRODUCE_HANDLERS

}  // namespace arbook::produce
