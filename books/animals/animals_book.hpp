#pragma once
// The animals books as lists for X-macros: the animals of the first edition
// and of the ages 3-to-6 book, and the slots and page handlers of the first
// edition's two switchboards in declaration order (the ages 3-to-6 book's are
// in age3to6.hpp).
//
// Each list takes a macro X and calls it once per entry, in order.

// The animals, in page order: F(X, ModelSlot, handler) for each. The page
// handler is the model slot's name starting in lower case, except the first
// animal's, which is all lower case.
//
// The ages 3-to-6 book has every page of the first edition but the Komodo
// dragon's, so the list comes in three runs: the animals before it, the one
// animal only the first edition has, and the animals after it.
#define ARBOOK_ANIMALS_BEFORE_DRAGON(F, X) \
  F(X, AfricanElephant, africanelephant) \
  F(X, Bat, bat) \
  F(X, Beagle, beagle) \
  F(X, Camel, camel) \
  F(X, CaneCorso, caneCorso) \
  F(X, CapeBuffalo, capeBuffalo) \
  F(X, Cat, cat) \
  F(X, CelticWolfhound, celticWolfhound) \
  F(X, Chick, chick)

#define ARBOOK_ANIMALS_FIRST_EDITION_ONLY(F, X) F(X, ComodoDragon, comodoDragon)

#define ARBOOK_ANIMALS_AFTER_DRAGON(F, X) \
  F(X, DomesticPig, domesticPig) \
  F(X, DomesticSheep, domesticSheep) \
  F(X, GoliathSpider, goliathSpider) \
  F(X, GreenLizard, greenLizard) \
  F(X, HellenicHound, hellenicHound) \
  F(X, Horse, horse) \
  F(X, Leopard, leopard) \
  F(X, LonghornCattle, longhornCattle) \
  F(X, MudPig, mudPig) \
  F(X, Penguin, penguin) \
  F(X, Pug, pug) \
  F(X, Rhinoceros, rhinoceros) \
  F(X, ScottlandCattle, scottlandCattle) \
  F(X, Tiger, tiger) \
  F(X, TucanoBird, tucanoBird) \
  F(X, Zebra, zebra) \
  F(X, Lioness, lioness) \
  F(X, Lion, lion) \
  F(X, Whale, whale) \
  F(X, Giraffe, giraffe) \
  F(X, BoxTurtle, boxTurtle) \
  F(X, SeaTurtle, seaTurtle) \
  F(X, IndianElephant, indianElephant) \
  F(X, BrownBear, brownBear) \
  F(X, Butterfly, butterfly) \
  F(X, Chicken, chicken) \
  F(X, Crab, crab) \
  F(X, Crocodile, crocodile) \
  F(X, DeerMale, deerMale) \
  F(X, Deer, deer) \
  F(X, FireSalamander, fireSalamander) \
  F(X, Frog, frog) \
  F(X, Goat, goat) \
  F(X, Ibex, ibex) \
  F(X, Octopus, octopus) \
  F(X, PerchFish, perchFish) \
  F(X, Pike, pike) \
  F(X, Rat, rat) \
  F(X, Salmon, salmon) \
  F(X, Scorpion, scorpion) \
  F(X, Snail, snail) \
  F(X, SwanGoose, swanGoose) \
  F(X, Viper, viper) \
  F(X, WhiteShark, whiteShark) \
  F(X, WildBoar, wildBoar) \
  F(X, WildRabbit, wildRabbit) \
  F(X, Wolf, wolf) \
  F(X, YellowFattailScorpion, yellowFattailScorpion) \
  F(X, SnappingTurtle, snappingTurtle)

// Every animal of the first edition, in page order.
#define ARBOOK_ANIMALS_BOOK_ANIMALS(F, X) \
  ARBOOK_ANIMALS_BEFORE_DRAGON(F, X)      \
  ARBOOK_ANIMALS_FIRST_EDITION_ONLY(F, X) \
  ARBOOK_ANIMALS_AFTER_DRAGON(F, X)

// Every animal of the ages 3-to-6 book, in page order: 58, the same as the
// first edition's without ComodoDragon.
#define ARBOOK_AGE3TO6_ANIMALS(F, X) \
  ARBOOK_ANIMALS_BEFORE_DRAGON(F, X) \
  ARBOOK_ANIMALS_AFTER_DRAGON(F, X)

// Reset buttons, X(ResetModelSlot), in page order. Butterfly and Viper have none.
#define ARBOOK_ANIMALS_BOOK_RESETS(X) \
  X(ResetAfricanElephant) X(ResetBat) X(ResetBeagle) X(ResetCamel) X(ResetCaneCorso) X(ResetCapeBuffalo) \
  X(ResetCat) X(ResetCelticWolfhound) X(ResetChick) X(ResetComodoDragon) X(ResetDomesticPig) \
  X(ResetDomesticSheep) X(ResetGoliathSpider) X(ResetGreenLizard) X(ResetHellenicHound) X(ResetHorse) \
  X(ResetLeopard) X(ResetLonghornCattle) X(ResetMudPig) X(ResetPenguin) X(ResetPug) X(ResetRhinoceros) \
  X(ResetScottlandCattle) X(ResetTiger) X(ResetTucanoBird) X(ResetZebra) X(ResetLioness) X(ResetLion) \
  X(ResetWhale) X(ResetGiraffe) X(ResetBoxTurtle) X(ResetSeaTurtle) X(ResetIndianElephant) X(ResetBrownBear) \
  X(ResetChicken) X(ResetCrab) X(ResetCrocodile) X(ResetDeerMale) X(ResetDeer) X(ResetFireSalamander) \
  X(ResetFrog) X(ResetGoat) X(ResetIbex) X(ResetOctopus) X(ResetPerchFish) X(ResetPike) X(ResetRat) \
  X(ResetSalmon) X(ResetScorpion) X(ResetSnail) X(ResetSwanGoose) X(ResetWhiteShark) X(ResetWildBoar) \
  X(ResetWildRabbit) X(ResetWolf) X(ResetYellowFattailScorpion) X(ResetSnappingTurtle)

// Sound controls, X(SoundSlot). ElephantSound, PigSound and CattleSound serve
// two animals each.
#define ARBOOK_ANIMALS_BOOK_SOUNDS(X) \
  X(ElephantSound) X(BatSound) X(BearSound) X(CamelSound) X(CatSound) X(CrocodileSound) X(DogSound) \
  X(LeopardSound) X(LionSound) X(PenguinSound) X(PigSound) X(RhinocerosSound) X(TigerSound) X(WhaleSound) \
  X(WolfSound) X(ZebraSound) X(CattleSound) X(CowSound) X(GoatSound) X(SheepSound) X(RatSound) X(ChickSound) \
  X(ChickenSound) X(HorseSound) X(GiraffeSound) X(DeerSound) X(LionessSound) X(BeagleSound) X(ButterflySound) \
  X(CelticWolfhoundSound) X(CrabSound) X(FrogSound) X(CaneCorsoSound) X(IbexSound) X(SharkSound) \
  X(SwanGooseSound) X(TucanoBirdSound) X(BoxTurtleSound) X(ViperSound) X(WildBoarSound) X(WildRabbitSound)

#define ARBOOK_ANIMALS_BOOK_MODEL_SLOT(X, Model, handler) X(Model)
#define ARBOOK_ANIMALS_BOOK_CARD_SLOT(X, Model, handler) X(Model##UI)
#define ARBOOK_ANIMALS_BOOK_HANDLER(X, Model, handler) X(handler)

// All 219 slots of Activation and DeActivation, X(Slot), in declaration order:
// the sparkle effect, the instructions and cover content, then the models,
// cards, reset buttons and sound controls.
#define ARBOOK_ANIMALS_BOOK_SLOTS(X)                     \
  X(Magic) X(Instruction) X(KidsCover)                   \
  ARBOOK_ANIMALS_BOOK_ANIMALS(ARBOOK_ANIMALS_BOOK_MODEL_SLOT, X) \
  ARBOOK_ANIMALS_BOOK_ANIMALS(ARBOOK_ANIMALS_BOOK_CARD_SLOT, X)  \
  ARBOOK_ANIMALS_BOOK_RESETS(X)                          \
  ARBOOK_ANIMALS_BOOK_SOUNDS(X)

// All 61 page handlers, X(handler), in declaration order: the two book-wide
// pages, then one per animal.
#define ARBOOK_ANIMALS_BOOK_HANDLERS(X) \
  X(Instructions) X(kidscover)          \
  ARBOOK_ANIMALS_BOOK_ANIMALS(ARBOOK_ANIMALS_BOOK_HANDLER, X)
