#pragma once
// What the page switchboards of the animals books have in common. A book has
// a show board and a hide board with the same slots and one handler per
// page; the scene data binds a page's found event to its handler on the show
// board and its lost event to the same handler on the hide board.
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

#include "platform/components/switchboard.hpp"

namespace arbook::animals {

// A page that belongs to the whole book: its handler and the slots it
// switches, the same on both boards (on when shown, off when hidden). The
// instructions leave the sparkle effect alone.
struct BookPage {
  std::string_view handler;
  std::vector<std::string> slots;
};
inline const BookPage kBookPages[] = {
    {"Instructions", {"Instruction"}},
    {"kidscover", {"KidsCover", "Magic"}},
};
inline constexpr std::size_t kBookPageCount = std::size(kBookPages);

// A page handler as the book lists it: its name and member function.
template <class Board>
struct PageHandler {
  std::string_view name;
  void (Board::*member)();
};

// One page board, built from its slots and its page handlers in declaration
// order (the book-wide pages first, then one per animal). `shows` says
// whether this is the show board; `animalSteps(i)` gives the step line of the
// i-th animal page on this board. A handler list out of step with the
// book-wide pages is a slip in the book's code and raises std::logic_error.
template <class Board, class AnimalSteps>
platform::Switchboard<Board> pageBoard(platform::SlotTable<Board> slots, std::vector<PageHandler<Board>> pages,
                                       bool shows, AnimalSteps animalSteps) {
  if (pages.size() < kBookPageCount) throw std::logic_error("a page board without the book-wide pages");
  std::vector<typename platform::Switchboard<Board>::Handler> handlers;
  for (std::size_t page = 0; page < pages.size(); ++page) {
    const PageHandler<Board>& h = pages[page];
    if (page >= kBookPageCount) {
      handlers.push_back({h.name, h.member, animalSteps(page - kBookPageCount)});
      continue;
    }
    const BookPage& p = kBookPages[page];
    if (h.name != p.handler) throw std::logic_error("book page '" + std::string(p.handler) + "' out of order");
    handlers.push_back({h.name, h.member, platform::switchLine(shows, p.slots)});
  }
  return platform::Switchboard<Board>(std::move(slots), std::move(handlers));
}

}  // namespace arbook::animals

// A page handler entry of a page board's X-macro list.
#define ARBOOK_PAGE_HANDLER_ENTRY(name) {#name, &Board::name},
