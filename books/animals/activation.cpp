#include "books/animals/activation.hpp"

#include <array>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "books/animals/page_boards.hpp"
#include "platform/components/switchboard.hpp"

namespace arbook::animals {

namespace {

// ---------------------------------------------------------------- the pages

// One page per handler, in declaration order.
enum class Page : std::size_t { ARBOOK_ANIMALS_BOOK_HANDLERS(ARBOOK_SWITCHBOARD_ENUM) Count };

struct Animal {
  std::string_view model;
  std::string_view handler;
};
constexpr Animal kAnimals[] = {
#define ARBOOK_ANIMAL_ENTRY(X, Model, handler) {#Model, #handler},
    ARBOOK_ANIMALS_BOOK_ANIMALS(ARBOOK_ANIMAL_ENTRY, ~)
#undef ARBOOK_ANIMAL_ENTRY
};

constexpr std::size_t kAnimalCount = std::size(kAnimals);
// The two pages that belong to the whole book (page_boards.hpp) come first.
static_assert(kBookPageCount + kAnimalCount == static_cast<std::size_t>(Page::Count));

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

// The slot names each animal page writes, by animal; the same on both
// boards. Worked out once; a departure that names no page is a slip in this
// file and fails loudly.
const std::array<std::vector<std::string>, kAnimalCount>& animalWriteNames() {
  static const auto table = [] {
    for (const Departure& d : kDepartures) {
      bool known = false;
      for (const Animal& a : kAnimals) known = known || a.handler == d.handler;
      if (!known) throw std::logic_error("departure for unknown page '" + std::string(d.handler) + "'");
    }
    std::array<std::vector<std::string>, kAnimalCount> t;
    for (std::size_t i = 0; i < kAnimalCount; ++i) t[i] = animalPageWrites(kAnimals[i]);
    return t;
  }();
  return table;
}

// ---------------------------------------------------------------- per board

// Activation switches its pages' objects on, DeActivation off.
template <class Board>
const platform::Switchboard<Board>& board() {
  static const platform::Switchboard<Board> table = [] {
    constexpr bool shows = std::is_same_v<Board, Activation>;
    return pageBoard(platform::SlotTable<Board>({ARBOOK_ANIMALS_BOOK_SLOTS(ARBOOK_SWITCHBOARD_SLOT)}),
                     {ARBOOK_ANIMALS_BOOK_HANDLERS(ARBOOK_PAGE_HANDLER_ENTRY)}, shows,
                     [](std::size_t animal) { return platform::switchLine(shows, animalWriteNames()[animal]); });
  }();
  return table;
}

}  // namespace

// Registering a board works its write lists out, not the first page event.
void Activation::bind(platform::ClassBuilder<Activation>& b) { board<Activation>().bind(b); }
void DeActivation::bind(platform::ClassBuilder<DeActivation>& b) { board<DeActivation>().bind(b); }

#define ARBOOK_PAGE_HANDLERS(name)                                         \
  void Activation::name() { board<Activation>().run(*this, Page::name); } \
  void DeActivation::name() { board<DeActivation>().run(*this, Page::name); }
ARBOOK_ANIMALS_BOOK_HANDLERS(ARBOOK_PAGE_HANDLERS)
#undef ARBOOK_PAGE_HANDLERS

}  // namespace arbook::animals
