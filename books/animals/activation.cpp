#include "books/animals/activation.hpp"

#include <array>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "books/animals/switchboard.hpp"

namespace arbook::animals {

namespace {

// ---------------------------------------------------------------- the pages

// One page per handler, in declaration order.
enum class Page : std::size_t {
#define ARBOOK_PAGE_ENUM(name) name,
  ARBOOK_ANIMALS_BOOK_HANDLERS(ARBOOK_PAGE_ENUM)
#undef ARBOOK_PAGE_ENUM
  Count
};
constexpr std::size_t kPageCount = static_cast<std::size_t>(Page::Count);

constexpr std::string_view kPageNames[] = {
#define ARBOOK_PAGE_NAME(name) #name,
    ARBOOK_ANIMALS_BOOK_HANDLERS(ARBOOK_PAGE_NAME)
#undef ARBOOK_PAGE_NAME
};

struct Animal {
  std::string_view model;
  std::string_view handler;
};
constexpr Animal kAnimals[] = {
#define ARBOOK_ANIMAL_ENTRY(X, Model, handler) {#Model, #handler},
    ARBOOK_ANIMALS_BOOK_ANIMALS(ARBOOK_ANIMAL_ENTRY, ~)
#undef ARBOOK_ANIMAL_ENTRY
};

// The two pages that belong to the whole book come first, written out in
// full. The instructions leave the sparkle effect alone.
struct BookPage {
  std::string_view handler;
  std::string_view writes;
};
constexpr BookPage kBookPages[] = {
    {"Instructions", "Instruction"},
    {"kidscover", "KidsCover Magic"},
};
static_assert(std::size(kBookPages) + std::size(kAnimals) == kPageCount);

// ---------------------------------------------------------------- the rule

// An animal page writes, in order: its model, its card (model + "UI"), its
// reset button ("Reset" + model), its sound control (model + "Sound") and the
// sparkle effect "Magic". These pages depart from that, each in one way.
struct Departure {
  enum Kind { OtherSound, NoSound, NoReset };
  std::string_view handler;
  Kind kind;
  std::string_view sound;  // OtherSound: the sound control used instead
};
constexpr Departure otherSound(std::string_view handler, std::string_view sound) {
  return {handler, Departure::OtherSound, sound};
}
constexpr Departure noSound(std::string_view handler) { return {handler, Departure::NoSound, {}}; }
constexpr Departure noReset(std::string_view handler) { return {handler, Departure::NoReset, {}}; }

constexpr Departure kDepartures[] = {
    otherSound("africanelephant", "ElephantSound"),
    otherSound("capeBuffalo", "CowSound"),
    noSound("comodoDragon"),
    otherSound("domesticPig", "PigSound"),
    otherSound("domesticSheep", "SheepSound"),
    noSound("goliathSpider"),
    noSound("greenLizard"),
    noSound("hellenicHound"),
    otherSound("longhornCattle", "CattleSound"),
    otherSound("mudPig", "PigSound"),
    otherSound("pug", "DogSound"),
    otherSound("scottlandCattle", "CattleSound"),
    noSound("seaTurtle"),
    otherSound("indianElephant", "ElephantSound"),
    otherSound("brownBear", "BearSound"),
    noReset("butterfly"),
    noSound("deerMale"),
    noSound("fireSalamander"),
    noSound("octopus"),
    noSound("perchFish"),
    noSound("pike"),
    noSound("salmon"),
    noSound("scorpion"),
    noSound("snail"),
    noReset("viper"),
    otherSound("whiteShark", "SharkSound"),
    noSound("yellowFattailScorpion"),
    noSound("snappingTurtle"),
};

std::vector<std::string> animalPageWrites(const Animal& animal) {
  const std::string model(animal.model);
  std::string sound = model + "Sound";
  bool reset = true;
  for (const Departure& d : kDepartures) {
    if (d.handler != animal.handler) continue;
    switch (d.kind) {
      case Departure::OtherSound: sound = std::string(d.sound); break;
      case Departure::NoSound: sound.clear(); break;
      case Departure::NoReset: reset = false; break;
    }
  }
  std::vector<std::string> writes{model, model + "UI"};
  if (reset) writes.push_back("Reset" + model);
  if (!sound.empty()) writes.push_back(sound);
  writes.push_back("Magic");
  return writes;
}

// The slot names each page writes, by page. Worked out once; a table entry
// that names no page is a slip in this file and fails loudly.
const std::array<std::vector<std::string>, kPageCount>& pageWriteNames() {
  static const auto table = [] {
    for (const Departure& d : kDepartures) {
      bool known = false;
      for (const Animal& a : kAnimals) known = known || a.handler == d.handler;
      if (!known) throw std::logic_error("departure for unknown page '" + std::string(d.handler) + "'");
    }
    std::array<std::vector<std::string>, kPageCount> t;
    std::size_t page = 0;
    for (const BookPage& p : kBookPages) {
      if (p.handler != kPageNames[page])
        throw std::logic_error("book page '" + std::string(p.handler) + "' out of order");
      for (std::string_view n : splitNames(p.writes)) t[page].emplace_back(n);
      ++page;
    }
    for (const Animal& a : kAnimals) t[page++] = animalPageWrites(a);
    return t;
  }();
  return table;
}

// ---------------------------------------------------------------- per board

template <class Board>
const SlotTable<Board>& slotTable() {
  static const SlotTable<Board> table({
#define ARBOOK_SLOT_ENTRY(name) {#name, &Board::name},
      ARBOOK_ANIMALS_BOOK_SLOTS(ARBOOK_SLOT_ENTRY)
#undef ARBOOK_SLOT_ENTRY
  });
  return table;
}

// Each page's writes as members of `Board`.
template <class Board>
const std::array<SlotList<Board>, kPageCount>& pageSlots() {
  static const auto table = [] {
    std::array<SlotList<Board>, kPageCount> t;
    for (std::size_t page = 0; page < kPageCount; ++page) t[page] = slotTable<Board>().resolve(pageWriteNames()[page]);
    return t;
  }();
  return table;
}

template <class Board>
void writePage(const Board& board, Page page, bool value) {
  writeSlots(board, pageSlots<Board>()[static_cast<std::size_t>(page)], value);
}

template <class Board>
void bindBoard(platform::ClassBuilder<Board>& b) {
  slotTable<Board>().bind(b);
#define ARBOOK_HANDLER_ENTRY(name) b.handler(#name, &Board::name);
  ARBOOK_ANIMALS_BOOK_HANDLERS(ARBOOK_HANDLER_ENTRY)
#undef ARBOOK_HANDLER_ENTRY
  pageSlots<Board>();  // resolve the write lists now, not at the first page event
}

}  // namespace

void Activation::bind(platform::ClassBuilder<Activation>& b) { bindBoard(b); }
void DeActivation::bind(platform::ClassBuilder<DeActivation>& b) { bindBoard(b); }

#define ARBOOK_PAGE_HANDLERS(name)                                  \
  void Activation::name() { writePage(*this, Page::name, true); } \
  void DeActivation::name() { writePage(*this, Page::name, false); }
ARBOOK_ANIMALS_BOOK_HANDLERS(ARBOOK_PAGE_HANDLERS)
#undef ARBOOK_PAGE_HANDLERS

}  // namespace arbook::animals
