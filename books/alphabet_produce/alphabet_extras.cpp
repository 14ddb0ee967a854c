#include "books/alphabet_produce/alphabet_extras.hpp"

#include "books/animals/switchboard.hpp"

namespace arbook::alphabet {

// ---------------------------------------------------------------- AnimalsAudion

void AnimalsAudion::bind(platform::ClassBuilder<AnimalsAudion>& b) {
  static const SlotTable<AnimalsAudion> slots({
#define ARBOOK_ENTRY(Slot, on, off) {#Slot, &AnimalsAudion::Slot},
      ARBOOK_ALPHABET_SOUNDS(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
  });
  slots.bind(b);
#define ARBOOK_BIND(Slot, on, off)    \
  b.handler(#on, &AnimalsAudion::on); \
  b.handler(#off, &AnimalsAudion::off);
  ARBOOK_ALPHABET_SOUNDS(ARBOOK_BIND)
#undef ARBOOK_BIND
}

#define ARBOOK_DEFINE(Slot, on, off)                      \
  void AnimalsAudion::on() { writeSlots({&Slot}, true); } \
  void AnimalsAudion::off() { writeSlots({&Slot}, false); }
ARBOOK_ALPHABET_SOUNDS(ARBOOK_DEFINE)
#undef ARBOOK_DEFINE

// ---------------------------------------------------------------- Joker

namespace {

constexpr platform::ObjectSlot Joker::*kAlternatives[] = {
#define ARBOOK_ENTRY(Slot, name) &Joker::Slot,
    ARBOOK_ALPHABET_JOKER(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
};

}  // namespace

void Joker::bind(platform::ClassBuilder<Joker>& b) {
  static const SlotTable<Joker> slots({
#define ARBOOK_ENTRY(Slot, name) {#Slot, &Joker::Slot},
      ARBOOK_ALPHABET_JOKER(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
  });
  slots.bind(b);
#define ARBOOK_BIND(Slot, name) b.handler(#name, &Joker::name);
  ARBOOK_ALPHABET_JOKER(ARBOOK_BIND)
#undef ARBOOK_BIND
}

// All five in slot order, wherever the chosen one stands among them; an
// empty slot ends the walk there.
void Joker::choose(const platform::ObjectSlot& shown) const {
  for (platform::ObjectSlot Joker::*alternative : kAlternatives) {
    const platform::ObjectSlot& slot = this->*alternative;
    slot->setActive(&slot == &shown);
  }
}

#define ARBOOK_DEFINE(Slot, name) \
  void Joker::name() { choose(Slot); }
ARBOOK_ALPHABET_JOKER(ARBOOK_DEFINE)
#undef ARBOOK_DEFINE

// ---------------------------------------------------------------- Gorilla

void Gorilla::bind(platform::ClassBuilder<Gorilla>&) {}

void Gorilla::onTick() {
  object().setPosition(kPosition);
  object().setLocalScale(kLocalScale);
}

}  // namespace arbook::alphabet
