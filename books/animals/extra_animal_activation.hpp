#pragma once
// The variant switcher: animals that come in groups of related kinds (the
// dogs, the pigs, the turtles, ...) show one member of their group at a time.
//
// A member handler switches its own member's model and card on and every
// other member's off: first all the group's models, then all its cards, each
// in group order. A group hide handler ("De...") switches off every member
// but the first, again models first, then cards. No handler touches another
// group, the sparkle effect, reset buttons or sound controls.
//
// The first member of a group is the animal of the page the group sits on;
// the page's own switchboard handlers show and hide it, so the scene data
// puts the same objects in its slots here and on the page's switchboards.
//
// The slot and handler names are the scene data's and are irregular on
// purpose (`AfricanElephan`, `Indianlephant`, `Hellnic`): they bind exactly
// as written.
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

// The groups, in declaration order: MEMBER(ModelSlot, handler) for each
// member, then HIDE(groupHideHandler) closing the group. A member's card slot
// is its model slot's name followed by UI.
#define ARBOOK_VARIANT_GROUPS(MEMBER, HIDE)                                                              \
  /* elephants */                                                                                        \
  MEMBER(AfricanElephan, africanelephant) MEMBER(IndianElephant, Indianlephant)                         \
  HIDE(DeIndianlephant)                                                                                  \
  /* dogs */                                                                                             \
  MEMBER(Beagle, beagle) MEMBER(Pug, pug) MEMBER(Cane, cane) MEMBER(Celtic, celtic)                     \
  MEMBER(Hellnic, hellnic)                                                                               \
  HIDE(DeOtherDogs)                                                                                      \
  /* chickens */                                                                                         \
  MEMBER(Chicken, chicken) MEMBER(Chick, chick)                                                          \
  HIDE(DeChick)                                                                                          \
  /* pigs */                                                                                             \
  MEMBER(Domesticpig, domesticpig) MEMBER(MudPig, mudpig) MEMBER(Boar, boar)                            \
  HIDE(Depig)                                                                                            \
  /* lions */                                                                                            \
  MEMBER(Lion, lion) MEMBER(Lioness, lioness)                                                            \
  HIDE(DeLioness)                                                                                        \
  /* turtles */                                                                                          \
  MEMBER(BoxTurtle, boxTurtle) MEMBER(SeaTurtle, seaTurtle) MEMBER(Snapping, snapping)                  \
  HIDE(DeTurtle)                                                                                         \
  /* deer */                                                                                             \
  MEMBER(Deer, deer) MEMBER(MaleDeer, maledeer) MEMBER(Ibex, ibex)                                      \
  HIDE(Dedeer)                                                                                           \
  /* fish */                                                                                             \
  MEMBER(Perch, perch) MEMBER(Pike, pike) MEMBER(Salmon, salmon)                                        \
  HIDE(DeFish)                                                                                           \
  /* scorpions */                                                                                        \
  MEMBER(Scorpion, scorpion) MEMBER(YellowScorpion, yellowscorpion)                                      \
  HIDE(DeScorpion)

namespace arbook::animals {

#define ARBOOK_VARIANT_SLOT_MEMBERS(Model, handler) \
  ::platform::ObjectSlot Model;                     \
  ::platform::ObjectSlot Model##UI;
#define ARBOOK_VARIANT_NO_SLOT(handler)
#define ARBOOK_VARIANT_MEMBER_HANDLER(Model, handler) void handler();
#define ARBOOK_VARIANT_HIDE_HANDLER(handler) void handler();

class ExtraAnimalActivation : public platform::Component {
  ARBOOK_CLASS(ExtraAnimalActivation)

 public:
  // 50 slots: each member's model, then its card.
  ARBOOK_VARIANT_GROUPS(ARBOOK_VARIANT_SLOT_MEMBERS, ARBOOK_VARIANT_NO_SLOT)
  // 34 handlers: each group's member handlers, then its group hide handler.
  ARBOOK_VARIANT_GROUPS(ARBOOK_VARIANT_MEMBER_HANDLER, ARBOOK_VARIANT_HIDE_HANDLER)
};

#undef ARBOOK_VARIANT_SLOT_MEMBERS
#undef ARBOOK_VARIANT_NO_SLOT
#undef ARBOOK_VARIANT_MEMBER_HANDLER
#undef ARBOOK_VARIANT_HIDE_HANDLER

}  // namespace arbook::animals
