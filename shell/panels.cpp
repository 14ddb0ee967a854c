#include "shell/panels.hpp"

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/components/switchboard.hpp"

namespace arbook::shell {

namespace {

// One handler of a panel board and its step line: "+Slot" shows the slot's
// object, "-Slot" hides it. Slots not named are left alone.
template <class Board>
struct PanelHandler {
  std::string_view name;
  void (Board::*call)();
  std::string_view steps;
};

// Each board's slots in declaration order, and its handlers.
template <class Board>
struct Panels;

template <>
struct Panels<BooksActivation> {
  using B = BooksActivation;
  static platform::SlotTable<B> slots() {
    return platform::SlotTable<B>({{"FirstEdition", &B::FirstEdition},
                         {"SecondEdition", &B::SecondEdition},
                         {"warning", &B::warning},
                         {"BooksPanel", &B::BooksPanel},
                         {"MainHome", &B::MainHome}});
  }
  // Choosing an edition always raises the warning; going back to the books
  // panel leaves it as it is.
  static constexpr PanelHandler<B> handlers[] = {
      {"firstEdition", &B::firstEdition, "+FirstEdition +warning -SecondEdition -BooksPanel -MainHome"},
      {"secondEdition", &B::secondEdition, "-FirstEdition +warning +SecondEdition -BooksPanel -MainHome"},
      {"bookspanel", &B::bookspanel, "-FirstEdition -SecondEdition +BooksPanel +MainHome"},
  };
};

template <>
struct Panels<Backtomenu> {
  using B = Backtomenu;
  static platform::SlotTable<B> slots() {
    return platform::SlotTable<B>({{"HideThis", &B::HideThis},
                         {"ActiveSubjectMenu", &B::ActiveSubjectMenu},
                         {"Reading", &B::Reading},
                         {"Blocker", &B::Blocker}});
  }
  // Menu and AnimalsAudio differ only in what they do with Reading.
  static constexpr PanelHandler<B> handlers[] = {
      {"Menu", &B::Menu, "-HideThis +ActiveSubjectMenu +Reading"},
      {"AnimalsAudio", &B::AnimalsAudio, "-HideThis +ActiveSubjectMenu -Reading"},
      {"ActiveBlocker", &B::ActiveBlocker, "+Blocker"},
      {"DeActiveBlocker", &B::DeActiveBlocker, "-Blocker"},
  };
};

template <>
struct Panels<warning> {
  using B = warning;
  static platform::SlotTable<B> slots() { return platform::SlotTable<B>({{"War", &B::War}, {"Home", &B::Home}}); }
  static constexpr PanelHandler<B> handlers[] = {
      {"warningg", &B::warningg, "-War"},
      {"HomeButton", &B::HomeButton, "+Home"},
  };
};

template <>
struct Panels<ContactUs> {
  using B = ContactUs;
  static platform::SlotTable<B> slots() { return platform::SlotTable<B>({{"ContactUsPanel", &B::ContactUsPanel}}); }
  static constexpr PanelHandler<B> handlers[] = {
      {"AContactUs", &B::AContactUs, "+ContactUsPanel"},
      {"DContactUs", &B::DContactUs, "-ContactUsPanel"},
  };
};

template <>
struct Panels<HideInstructions> {
  using B = HideInstructions;
  static platform::SlotTable<B> slots() { return platform::SlotTable<B>({{"Inst", &B::Inst}}); }
  static constexpr PanelHandler<B> handlers[] = {
      {"ActiveIns", &B::ActiveIns, "+Inst"},
      {"HideIns", &B::HideIns, "-Inst"},
  };
};

// ---------------------------------------------------------------- the rule

// Every board from its table, worked out when the class is registered, so
// that a call runs its own entry (its place found when the code compiles,
// below) and looks nothing up by name.
template <class Board>
const platform::Switchboard<Board>& board() {
  static const platform::Switchboard<Board> table = [] {
    std::vector<typename platform::Switchboard<Board>::Handler> handlers;
    for (const PanelHandler<Board>& h : Panels<Board>::handlers)
      handlers.push_back({h.name, h.call, std::string(h.steps)});
    return platform::Switchboard<Board>(Panels<Board>::slots(), std::move(handlers));
  }();
  return table;
}

// The place of `handler` in its board's table. A handler the table leaves
// out does not compile.
template <class Board>
consteval std::size_t entryOf(void (Board::*handler)()) {
  for (std::size_t i = 0; i < std::size(Panels<Board>::handlers); ++i)
    if (Panels<Board>::handlers[i].call == handler) return i;
  throw std::logic_error("a handler without a panel table entry");
}

}  // namespace

#define ARBOOK_PANEL_HANDLER(Board, handler) \
  void Board::handler() { board<Board>().run(*this, entryOf(&Board::handler)); }

void BooksActivation::bind(platform::ClassBuilder<BooksActivation>& b) { board<BooksActivation>().bind(b); }
ARBOOK_PANEL_HANDLER(BooksActivation, firstEdition)
ARBOOK_PANEL_HANDLER(BooksActivation, secondEdition)
ARBOOK_PANEL_HANDLER(BooksActivation, bookspanel)

void Backtomenu::bind(platform::ClassBuilder<Backtomenu>& b) { board<Backtomenu>().bind(b); }
ARBOOK_PANEL_HANDLER(Backtomenu, Menu)
ARBOOK_PANEL_HANDLER(Backtomenu, AnimalsAudio)
ARBOOK_PANEL_HANDLER(Backtomenu, ActiveBlocker)
ARBOOK_PANEL_HANDLER(Backtomenu, DeActiveBlocker)

void warning::bind(platform::ClassBuilder<warning>& b) { board<warning>().bind(b); }
ARBOOK_PANEL_HANDLER(warning, warningg)
ARBOOK_PANEL_HANDLER(warning, HomeButton)

void ContactUs::bind(platform::ClassBuilder<ContactUs>& b) { board<ContactUs>().bind(b); }
ARBOOK_PANEL_HANDLER(ContactUs, AContactUs)
ARBOOK_PANEL_HANDLER(ContactUs, DContactUs)

void HideInstructions::bind(platform::ClassBuilder<HideInstructions>& b) { board<HideInstructions>().bind(b); }
ARBOOK_PANEL_HANDLER(HideInstructions, ActiveIns)
ARBOOK_PANEL_HANDLER(HideInstructions, HideIns)

#undef ARBOOK_PANEL_HANDLER

}  // namespace arbook::shell
