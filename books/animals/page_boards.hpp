#pragma once
// What the page switchboards of the animals books have in common. A book has
// a show board and a hide board with the same slots and one handler per
// page; the scene data binds a page's found event to its handler on the show
// board and its lost event to the same handler on the hide board. Every write
// of the show board switches an object on, every write of the hide board
// switches one off.
//
// Every edition opens with the same two pages that belong to the whole book;
// what an animal page writes is the book's own rule (see pageBoard).
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "books/animals/switchboard.hpp"

namespace arbook::animals {

// A page that belongs to the whole book: its handler and what it writes, the
// same on both boards. The instructions leave the sparkle effect alone.
struct BookPage {
  std::string_view handler;
  std::string_view writes;
};
inline constexpr BookPage kBookPages[] = {
    {"Instructions", "Instruction"},
    {"kidscover", "KidsCover Magic"},
};
inline constexpr std::size_t kBookPageCount = std::size(kBookPages);

// One page board, built from its slots and its page handlers in declaration
// order (the book-wide pages first, then one per animal; their writes still
// empty). `animalWrites(i)` names the slots the i-th animal page writes on
// this board, in order; every write sets `value`. A handler list out of step
// with the book-wide pages is a slip in the book's code and raises
// std::logic_error.
template <class Board, class AnimalWrites>
Switchboard<Board> pageBoard(SlotTable<Board> slots, std::vector<BoardHandler<Board>> pages, bool value,
                             AnimalWrites animalWrites) {
  for (std::size_t page = 0; page < pages.size(); ++page) {
    BoardHandler<Board>& h = pages[page];
    if (page >= kBookPageCount) {
      h.writes = slots.writes(animalWrites(page - kBookPageCount), value);
      continue;
    }
    const BookPage& p = kBookPages[page];
    if (h.name != p.handler) throw std::logic_error("book page '" + std::string(p.handler) + "' out of order");
    h.writes = slots.writes(p.writes, value);
  }
  if (pages.size() < kBookPageCount) throw std::logic_error("a page board without the book-wide pages");
  return Switchboard<Board>(std::move(slots), std::move(pages));
}

}  // namespace arbook::animals
