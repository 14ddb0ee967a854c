/*
 * Builds the sound board and the joker board from their list rows and holds the gorilla in place.
 * The first two classes send bind and every handler through a static board made on first use.
 * Sound steps are written out per row, while the joker's are computed, since each of its handlers
 * has to mention every slot. Gorilla uses no board and works from its tick alone.
 */
#include "books/alphabet_produce/alphabet_extras.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/components/switchboard.hpp"

namespace arbook::alphabet {

// ---------------------------------------------------------------- AnimalsAudion

namespace {

// Every sound handler: its one object, nothing else.
enum class Sound : std::size_t {
// Astronaut's pair is 0 and 1, Bee's 2 and 3, matching the order of the entries in soundBoard.
#define ARBOOK_ENUM(Slot, on, off) on, off,
  ARBOOK_ALPHABET_SOUNDS(ARBOOK_ENUM)
#undef ARBOOK_ENUM
};

const platform::Switchboard<AnimalsAudion>& soundBoard() {
  using B = AnimalsAudion;
  static const platform::Switchboard<B> board(
      platform::SlotTable<B>({
#define ARBOOK_ENTRY(Slot, on, off) {#Slot, &B::Slot},
          ARBOOK_ALPHABET_SOUNDS(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
      }),
      {
#define ARBOOK_ENTRY(Slot, on, off) {#on, &B::on, "+" #Slot}, {#off, &B::off, "-" #Slot},
          ARBOOK_ALPHABET_SOUNDS(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
      });
  return board;
}

}  // namespace

void AnimalsAudion::bind(platform::ClassBuilder<AnimalsAudion>& b) { soundBoard().bind(b); }

#define ARBOOK_DEFINE(Slot, on, off)                                    \
  void AnimalsAudion::on() { soundBoard().run(*this, Sound::on); } \
  void AnimalsAudion::off() { soundBoard().run(*this, Sound::off); }
ARBOOK_ALPHABET_SOUNDS(ARBOOK_DEFINE)
#undef ARBOOK_DEFINE

// ---------------------------------------------------------------- Joker

namespace {

// Follows the row order, so Walk is 0 and BK2 is 4, the same positions the handlers have in
// jokerBoard.
enum class Alternative : std::size_t {
#define ARBOOK_ENUM(Slot, handler) handler,
  ARBOOK_ALPHABET_JOKER(ARBOOK_ENUM)
#undef ARBOOK_ENUM
};

// Every handler writes all five alternatives in slot order, wherever its own
// stands among them: its own on, the other four off.
const platform::Switchboard<Joker>& jokerBoard() {
  using B = Joker;
  static const platform::Switchboard<B> board = [] {
    platform::SlotTable<B> slots({
#define ARBOOK_ENTRY(Slot, handler) {#Slot, &B::Slot},
        ARBOOK_ALPHABET_JOKER(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
    });
    std::vector<platform::Switchboard<B>::Handler> handlers{
#define ARBOOK_ENTRY(Slot, handler) {#handler, &B::handler, {}},
        ARBOOK_ALPHABET_JOKER(ARBOOK_ENTRY)
#undef ARBOOK_ENTRY
    };
    // Row n supplies both slot n and handler n, so equal indexes mean a handler's own slot. For
    // chosen = 1 (HipHop) the line becomes "-walk +hiphop -flair -bk1 -bk2".
    for (std::size_t chosen = 0; chosen < handlers.size(); ++chosen)
      for (std::size_t i = 0; i < slots.entries().size(); ++i) {
        std::string& line = handlers[chosen].steps;
        if (!line.empty()) line += ' ';
        line += i == chosen ? '+' : '-';
        line += slots.entries()[i].name;
      }
    // Moved only now, because the loops above still read slots and fill handlers.
    return platform::Switchboard<B>(std::move(slots), std::move(handlers));
  }();
  return board;
}

}  // namespace

void Joker::bind(platform::ClassBuilder<Joker>& b) { jokerBoard().bind(b); }

#define ARBOOK_DEFINE(Slot, handler) \
  void Joker::handler() { jokerBoard().run(*this, Alternative::handler); }
ARBOOK_ALPHABET_JOKER(ARBOOK_DEFINE)
#undef ARBOOK_DEFINE

// ---------------------------------------------------------------- Gorilla

void Gorilla::bind(platform::ClassBuilder<Gorilla>&) {}

// Writes both values on every call without comparing them first. bind registers nothing, so they
// change only in the class constants.
void Gorilla::onTick() {
  object().setPosition(kPosition);
  object().setLocalScale(kLocalScale);
}

}  // namespace arbook::alphabet
