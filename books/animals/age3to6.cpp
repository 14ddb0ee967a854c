#include "books/animals/age3to6.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include "books/animals/page_boards.hpp"
#include "platform/components/switchboard.hpp"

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

// The step line of an animal page on each side of the book, "{model}"
// standing for the animal's model slot. The show side switches the model, the
// card and the sparkle effect on; the hide side switches the card and the
// sparkle effect off and leaves the model alone.
template <class Board>
constexpr std::string_view kAnimalSteps = "";
template <>
constexpr std::string_view kAnimalSteps<ActivationAge3to6> = "+{model} +{model}UI +Magic";
template <>
constexpr std::string_view kAnimalSteps<DeActivationAge3to6> = "-{model}UI -Magic";

// ---------------------------------------------------------------- per board

template <class Board>
const platform::Switchboard<Board>& board() {
  static const platform::Switchboard<Board> table =
      pageBoard(platform::SlotTable<Board>({ARBOOK_AGE3TO6_SLOTS(ARBOOK_SWITCHBOARD_SLOT)}),
                {ARBOOK_AGE3TO6_HANDLERS(ARBOOK_PAGE_HANDLER_ENTRY)}, std::is_same_v<Board, ActivationAge3to6>,
                [](std::size_t animal) {
                  return fmt::format(fmt::runtime(kAnimalSteps<Board>), fmt::arg("model", kAnimalModels[animal]));
                });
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
