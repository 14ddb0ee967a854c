#pragma once
// The alphabet book's smaller components.
//
// AnimalsAudion switches the sound objects of sixteen items on and off, one
// handler pair per object; the objects do not affect each other.
//
// Joker keeps exactly one of the joker character's five alternatives shown:
// each handler writes all five slots in slot order, its own on and the other
// four off.
//
// Gorilla pins the object it sits on to one world position and one local
// scale in every frame tick while the object is shown. The rotation is left
// as it is, so whatever turns the object keeps its effect, while a move or a
// scale made by something else lasts until the next tick at most.
#include "books/alphabet_produce/alphabet_book.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace arbook::alphabet {

class AnimalsAudion : public platform::Component {
  ARBOOK_CLASS(AnimalsAudion)

 public:
#define ARBOOK_SOUND_SLOT(Slot, on, off) ::platform::ObjectSlot Slot;
  ARBOOK_ALPHABET_SOUNDS(ARBOOK_SOUND_SLOT)
#undef ARBOOK_SOUND_SLOT

#define ARBOOK_SOUND_HANDLERS(Slot, on, off) \
  void on();                                 \
  void off();
  ARBOOK_ALPHABET_SOUNDS(ARBOOK_SOUND_HANDLERS)
#undef ARBOOK_SOUND_HANDLERS
};

class Joker : public platform::Component {
  ARBOOK_CLASS(Joker)

 public:
#define ARBOOK_JOKER_SLOT(Slot, handler) ::platform::ObjectSlot Slot;
  ARBOOK_ALPHABET_JOKER(ARBOOK_JOKER_SLOT)
#undef ARBOOK_JOKER_SLOT

#define ARBOOK_JOKER_HANDLER(Slot, handler) void handler();
  ARBOOK_ALPHABET_JOKER(ARBOOK_JOKER_HANDLER)
#undef ARBOOK_JOKER_HANDLER
};

class Gorilla : public platform::Component {
  ARBOOK_CLASS(Gorilla)

 public:
  // Where the object is held. The x scale differs from the other two in its
  // last digit, and stays so.
  static constexpr platform::Vec3 kPosition{0.076989f, -0.143f, -0.375f};
  static constexpr platform::Vec3 kLocalScale{2.067881f, 2.06788f, 2.06788f};

 private:
  void onTick() override;
};

}  // namespace arbook::alphabet
