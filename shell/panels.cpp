#include "shell/panels.hpp"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "books/animals/switchboard.hpp"

namespace arbook::shell {

namespace {

// One handler of a panel board and what it writes, in order: "+Slot" shows
// the slot's object, "-Slot" hides it. Slots not named are left alone.
template <class Board>
struct PanelHandler {
  std::string_view name;
  void (Board::*call)();
  std::string_view writes;
};

// Each board's slots in declaration order, and its handlers.
template <class Board>
struct Panels;

template <>
struct Panels<BooksActivation> {
  using B = BooksActivation;
  static const SlotTable<B>& slots() {
    static const SlotTable<B> t({{"FirstEdition", &B::FirstEdition},
                                 {"SecondEdition", &B::SecondEdition},
                                 {"warning", &B::warning},
                                 {"BooksPanel", &B::BooksPanel},
                                 {"MainHome", &B::MainHome}});
    return t;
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
  static const SlotTable<B>& slots() {
    static const SlotTable<B> t({{"HideThis", &B::HideThis},
                                 {"ActiveSubjectMenu", &B::ActiveSubjectMenu},
                                 {"Reading", &B::Reading},
                                 {"Blocker", &B::Blocker}});
    return t;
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
  static const SlotTable<B>& slots() {
    static const SlotTable<B> t({{"War", &B::War}, {"Home", &B::Home}});
    return t;
  }
  static constexpr PanelHandler<B> handlers[] = {
      {"warningg", &B::warningg, "-War"},
      {"HomeButton", &B::HomeButton, "+Home"},
  };
};

template <>
struct Panels<ContactUs> {
  using B = ContactUs;
  static const SlotTable<B>& slots() {
    static const SlotTable<B> t({{"ContactUsPanel", &B::ContactUsPanel}});
    return t;
  }
  static constexpr PanelHandler<B> handlers[] = {
      {"AContactUs", &B::AContactUs, "+ContactUsPanel"},
      {"DContactUs", &B::DContactUs, "-ContactUsPanel"},
  };
};

template <>
struct Panels<HideInstructions> {
  using B = HideInstructions;
  static const SlotTable<B>& slots() {
    static const SlotTable<B> t({{"Inst", &B::Inst}});
    return t;
  }
  static constexpr PanelHandler<B> handlers[] = {
      {"ActiveIns", &B::ActiveIns, "+Inst"},
      {"HideIns", &B::HideIns, "-Inst"},
  };
};

// ---------------------------------------------------------------- the rule

template <class Board>
struct ResolvedHandler {
  void (Board::*call)();
  WriteList<Board> writes;
};

// Every handler's writes as member pointers, worked out when the class is
// registered, so that a call walks a short list and looks nothing up by name.
template <class Board>
std::vector<ResolvedHandler<Board>>& resolved() {
  static std::vector<ResolvedHandler<Board>> handlers;
  return handlers;
}

template <class Board>
void bindPanels(platform::ClassBuilder<Board>& b) {
  const SlotTable<Board>& slots = Panels<Board>::slots();
  slots.bind(b);
  std::vector<ResolvedHandler<Board>>& out = resolved<Board>();
  out.clear();
  for (const PanelHandler<Board>& h : Panels<Board>::handlers) {
    b.handler(std::string(h.name), h.call);
    ResolvedHandler<Board> r{h.call, {}};
    for (std::string_view w : splitNames(h.writes)) {
      if (w.size() < 2 || (w.front() != '+' && w.front() != '-'))
        throw std::logic_error("panel write '" + std::string(w) + "' of " + std::string(h.name) +
                               " must start with + or -");
      r.writes.push_back({slots.member(w.substr(1)), w.front() == '+'});
    }
    out.push_back(std::move(r));
  }
}

template <class Board>
void switchPanels(const Board& board, void (Board::*handler)()) {
  for (const ResolvedHandler<Board>& r : resolved<Board>()) {
    if (r.call != handler) continue;
    writeSlots(board, r.writes);
    return;
  }
  throw std::logic_error(std::string(Board::kClassName) + ": a handler without a panel table entry");
}

}  // namespace

void BooksActivation::bind(platform::ClassBuilder<BooksActivation>& b) { bindPanels(b); }
void BooksActivation::firstEdition() { switchPanels(*this, &BooksActivation::firstEdition); }
void BooksActivation::secondEdition() { switchPanels(*this, &BooksActivation::secondEdition); }
void BooksActivation::bookspanel() { switchPanels(*this, &BooksActivation::bookspanel); }

void Backtomenu::bind(platform::ClassBuilder<Backtomenu>& b) { bindPanels(b); }
void Backtomenu::Menu() { switchPanels(*this, &Backtomenu::Menu); }
void Backtomenu::AnimalsAudio() { switchPanels(*this, &Backtomenu::AnimalsAudio); }
void Backtomenu::ActiveBlocker() { switchPanels(*this, &Backtomenu::ActiveBlocker); }
void Backtomenu::DeActiveBlocker() { switchPanels(*this, &Backtomenu::DeActiveBlocker); }

void warning::bind(platform::ClassBuilder<warning>& b) { bindPanels(b); }
void warning::warningg() { switchPanels(*this, &warning::warningg); }
void warning::HomeButton() { switchPanels(*this, &warning::HomeButton); }

void ContactUs::bind(platform::ClassBuilder<ContactUs>& b) { bindPanels(b); }
void ContactUs::AContactUs() { switchPanels(*this, &ContactUs::AContactUs); }
void ContactUs::DContactUs() { switchPanels(*this, &ContactUs::DContactUs); }

void HideInstructions::bind(platform::ClassBuilder<HideInstructions>& b) { bindPanels(b); }
void HideInstructions::ActiveIns() { switchPanels(*this, &HideInstructions::ActiveIns); }
void HideInstructions::HideIns() { switchPanels(*this, &HideInstructions::HideIns); }

}  // namespace arbook::shell
