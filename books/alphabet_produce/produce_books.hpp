#pragma once
// The fruits and the vegetables books as lists for X-macros. Each list takes
// a macro ROW and calls it once per item, in page order:
//
//   ROW(Model, Handler)
//
//   Model    the item's model slot; its talk slot is Model##Talk
//   Handler  the stem of its handlers: Handler##A shows the page,
//            Handler##D hides it
//
// The stem is the model slot's own name (ARBOOK_PRODUCE_ITEM), with one
// exception spelled out in its row: the blackcurrant's handlers have a
// lower-case c where its slots have an upper-case C. "Papya" is the papaya's
// spelling everywhere, slots and handlers alike.
#define ARBOOK_PRODUCE_ITEM(ROW, Model) ROW(Model, Model)

#define ARBOOK_FRUITS(ROW)              \
  ROW(BlackCurrant, Blackcurrant)       \
  ARBOOK_PRODUCE_ITEM(ROW, Blueberry)   \
  ARBOOK_PRODUCE_ITEM(ROW, Cherry)      \
  ARBOOK_PRODUCE_ITEM(ROW, Coconut)     \
  ARBOOK_PRODUCE_ITEM(ROW, Apricot)     \
  ARBOOK_PRODUCE_ITEM(ROW, Kiwi)        \
  ARBOOK_PRODUCE_ITEM(ROW, Watermelon)  \
  ARBOOK_PRODUCE_ITEM(ROW, Plum)        \
  ARBOOK_PRODUCE_ITEM(ROW, Mango)       \
  ARBOOK_PRODUCE_ITEM(ROW, Avocado)     \
  ARBOOK_PRODUCE_ITEM(ROW, Orange)      \
  ARBOOK_PRODUCE_ITEM(ROW, Pomegranate) \
  ARBOOK_PRODUCE_ITEM(ROW, Grapes)      \
  ARBOOK_PRODUCE_ITEM(ROW, Pineapple)   \
  ARBOOK_PRODUCE_ITEM(ROW, Grapefruit)  \
  ARBOOK_PRODUCE_ITEM(ROW, Papya)       \
  ARBOOK_PRODUCE_ITEM(ROW, Peach)       \
  ARBOOK_PRODUCE_ITEM(ROW, Apple)       \
  ARBOOK_PRODUCE_ITEM(ROW, Strawberry)  \
  ARBOOK_PRODUCE_ITEM(ROW, Banana)      \
  ARBOOK_PRODUCE_ITEM(ROW, Pear)        \
  ARBOOK_PRODUCE_ITEM(ROW, Raspberry)   \
  ARBOOK_PRODUCE_ITEM(ROW, Guava)       \
  ARBOOK_PRODUCE_ITEM(ROW, Dates)       \
  ARBOOK_PRODUCE_ITEM(ROW, DragonFruit) \
  ARBOOK_PRODUCE_ITEM(ROW, Lychee)      \
  ARBOOK_PRODUCE_ITEM(ROW, Fig)         \
  ARBOOK_PRODUCE_ITEM(ROW, PassionFruit)

#define ARBOOK_VEGGIES(ROW)             \
  ARBOOK_PRODUCE_ITEM(ROW, Artichoke)   \
  ARBOOK_PRODUCE_ITEM(ROW, Beetroot)    \
  ARBOOK_PRODUCE_ITEM(ROW, BitterMelon) \
  ARBOOK_PRODUCE_ITEM(ROW, Broccoli)    \
  ARBOOK_PRODUCE_ITEM(ROW, Cabbage)     \
  ARBOOK_PRODUCE_ITEM(ROW, Capsicum)    \
  ARBOOK_PRODUCE_ITEM(ROW, Carrot)      \
  ARBOOK_PRODUCE_ITEM(ROW, Cauliflower) \
  ARBOOK_PRODUCE_ITEM(ROW, Celery)      \
  ARBOOK_PRODUCE_ITEM(ROW, ChiliPepper) \
  ARBOOK_PRODUCE_ITEM(ROW, Corn)        \
  ARBOOK_PRODUCE_ITEM(ROW, Cucumber)    \
  ARBOOK_PRODUCE_ITEM(ROW, Eggplant)    \
  ARBOOK_PRODUCE_ITEM(ROW, Fennel)      \
  ARBOOK_PRODUCE_ITEM(ROW, Garlic)      \
  ARBOOK_PRODUCE_ITEM(ROW, Ginger)      \
  ARBOOK_PRODUCE_ITEM(ROW, LadyFinger)  \
  ARBOOK_PRODUCE_ITEM(ROW, Leek)        \
  ARBOOK_PRODUCE_ITEM(ROW, Mushroom)    \
  ARBOOK_PRODUCE_ITEM(ROW, Onion)       \
  ARBOOK_PRODUCE_ITEM(ROW, Parsnip)     \
  ARBOOK_PRODUCE_ITEM(ROW, Potato)      \
  ARBOOK_PRODUCE_ITEM(ROW, Pumpkin)     \
  ARBOOK_PRODUCE_ITEM(ROW, Radicchio)   \
  ARBOOK_PRODUCE_ITEM(ROW, Radish)      \
  ARBOOK_PRODUCE_ITEM(ROW, SweetPotato) \
  ARBOOK_PRODUCE_ITEM(ROW, Tomato)      \
  ARBOOK_PRODUCE_ITEM(ROW, Turnip)      \
  ARBOOK_PRODUCE_ITEM(ROW, Zucchini)
