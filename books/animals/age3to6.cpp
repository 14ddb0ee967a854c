#include "books/animals/age3to6.hpp"

#include <fmt/format.h>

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

enum class Page : std::size_t {
#define ARBOOK_PAGE_ENUM(name) name,
  ARBOOK_AGE3TO6_HANDLERS(ARBOOK_PAGE_ENUM)
#undef ARBOOK_PAGE_ENUM
  Count
};
constexpr std::size_t kPageCount = static_cast<std::size_t>(Page::Count);

constexpr std::string_view kPageNames[] = {
#define ARBOOK_PAGE_NAME(name) #name,
    ARBOOK_AGE3TO6_HANDLERS(ARBOOK_PAGE_NAME)
#undef ARBOOK_PAGE_NAME
};

constexpr std::string_view kAnimalModels[] = {
#define ARBOOK_ANIMAL_MODEL(X, Model, handler) #Model,
    ARBOOK_AGE3TO6_ANIMALS(ARBOOK_ANIMAL_MODEL, ~)
#undef ARBOOK_ANIMAL_MODEL
};

// ---------------------------------------------------------------- the rule

// What a page writes on one side of the book. The two book-wide pages write
// the same objects on both sides; an animal page follows the side's pattern,
// "{model}" standing for the animal's model slot.
struct BookPage {
  std::string_view handler;
  std::string_view writes;
};
constexpr BookPage kBookPages[] = {
    {"Instructions", "Instruction"},
    {"kidscover", "KidsCover Magic"},
};
static_assert(std::size(kBookPages) + std::size(kAnimalModels) == kPageCount);

// The show side switches the model, the card and the sparkle effect on; the
// hide side switches the card and the sparkle effect off and leaves the
// model alone.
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
const SlotTable<Board>& slotTable() {
  static const SlotTable<Board> table({
#define ARBOOK_SLOT_ENTRY(name) {#name, &Board::name},
      ARBOOK_AGE3TO6_SLOTS(ARBOOK_SLOT_ENTRY)
#undef ARBOOK_SLOT_ENTRY
  });
  return table;
}

// Each page's writes as members of `Board`, worked out once when the class is
// registered. A table entry out of step with the handler list is a slip in
// this file and fails loudly.
template <class Board>
const std::array<SlotList<Board>, kPageCount>& pageSlots() {
  static const auto table = [] {
    const Side& side = sideOf<Board>();
    std::array<SlotList<Board>, kPageCount> t;
    std::size_t page = 0;
    for (const BookPage& p : kBookPages) {
      if (p.handler != kPageNames[page])
        throw std::logic_error("book page '" + std::string(p.handler) + "' out of order");
      t[page++] = slotTable<Board>().resolve(p.writes);
    }
    for (std::string_view model : kAnimalModels) {
      const std::string names = fmt::format(fmt::runtime(side.animalWrites), fmt::arg("model", model));
      t[page++] = slotTable<Board>().resolve(std::string_view(names));
    }
    return t;
  }();
  return table;
}

template <class Board>
void writePage(const Board& board, Page page) {
  writeSlots(board, pageSlots<Board>()[static_cast<std::size_t>(page)], sideOf<Board>().value);
}

template <class Board>
void bindBoard(platform::ClassBuilder<Board>& b) {
  slotTable<Board>().bind(b);
#define ARBOOK_HANDLER_ENTRY(name) b.handler(#name, &Board::name);
  ARBOOK_AGE3TO6_HANDLERS(ARBOOK_HANDLER_ENTRY)
#undef ARBOOK_HANDLER_ENTRY
  pageSlots<Board>();  // resolve the write lists now, not at the first page event
}

}  // namespace

void ActivationAge3to6::bind(platform::ClassBuilder<ActivationAge3to6>& b) { bindBoard(b); }
void DeActivationAge3to6::bind(platform::ClassBuilder<DeActivationAge3to6>& b) { bindBoard(b); }

#define ARBOOK_PAGE_HANDLERS(name)                                        \
  void ActivationAge3to6::name() { writePage(*this, Page::name); }   \
  void DeActivationAge3to6::name() { writePage(*this, Page::name); }
ARBOOK_AGE3TO6_HANDLERS(ARBOOK_PAGE_HANDLERS)
#undef ARBOOK_PAGE_HANDLERS

}  // namespace arbook::animals
