#include "books/animals/age3to6.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "books/animals/page_boards.hpp"
#include "books/animals/switchboard.hpp"

namespace arbook::animals {

namespace {

// ---------------------------------------------------------------- the pages

enum class Page : std::size_t { ARBOOK_AGE3TO6_HANDLERS(ARBOOK_SWITCHBOARD_ENUM) Count };

constexpr std::string_view kAnimalModels[] = {
#define ARBOOK_ANIMAL_MODEL(X, Model, handler) #Model,
    ARBOOK_AGE3TO6_ANIMALS(ARBOOK_ANIMAL_MODEL, ~)
#undef ARBOOK_ANIMAL_MODEL
};
// The two pages that belong to the whole book (page_boards.hpp) come first.
static_assert(kBookPageCount + std::size(kAnimalModels) == static_cast<std::size_t>(Page::Count));

// ---------------------------------------------------------------- the rule

// What an animal page writes on one side of the book, "{model}" standing for
// the animal's model slot. The show side switches the model, the card and the
// sparkle effect on; the hide side switches the card and the sparkle effect
// off and leaves the model alone.
struct Side {
  bool value;
  std::string_view animalWrites;
};
constexpr Side kShow{true, "{model} {model}UI Magic"};
constexpr Side kHide{false, "{model}UI Magic"};

template <class Board>
constexpr const Side& sideOf();
template <>
constexpr const Side& sideOf<ActivationAge3to6>() {
  return kShow;
}
template <>
constexpr const Side& sideOf<DeActivationAge3to6>() {
  return kHide;
}

// ---------------------------------------------------------------- per board

template <class Board>
const Switchboard<Board>& board() {
  static const Switchboard<Board> table = [] {
    const Side& side = sideOf<Board>();
    return pageBoard(SlotTable<Board>({ARBOOK_AGE3TO6_SLOTS(ARBOOK_SWITCHBOARD_SLOT)}),
                     {ARBOOK_AGE3TO6_HANDLERS(ARBOOK_SWITCHBOARD_HANDLER)}, side.value, [&side](std::size_t animal) {
                       return fmt::format(fmt::runtime(side.animalWrites), fmt::arg("model", kAnimalModels[animal]));
                     });
  }();
  return table;
}

}  // namespace

// Registering a board works its write lists out, not the first page event.
void ActivationAge3to6::bind(platform::ClassBuilder<ActivationAge3to6>& b) { board<ActivationAge3to6>().bind(b); }
void DeActivationAge3to6::bind(platform::ClassBuilder<DeActivationAge3to6>& b) {
  board<DeActivationAge3to6>().bind(b);
}

#define ARBOOK_PAGE_HANDLERS(name)                                                       \
  void ActivationAge3to6::name() { board<ActivationAge3to6>().run(*this, Page::name); } \
  void DeActivationAge3to6::name() { board<DeActivationAge3to6>().run(*this, Page::name); }
ARBOOK_AGE3TO6_HANDLERS(ARBOOK_PAGE_HANDLERS)
#undef ARBOOK_PAGE_HANDLERS

}  // namespace arbook::animals
