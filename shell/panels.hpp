#pragma once
// The menu scenes' panel switchboards: each handler shows and hides the
// objects in its slots in one fixed order and does nothing else. An empty
// slot stops the handler there (a contained null reference); the writes
// before it stand.
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

namespace arbook::shell {

// The choice between the animals book's two editions.
class BooksActivation : public platform::Component {
  ARBOOK_CLASS(BooksActivation)

 public:
  platform::ObjectSlot FirstEdition;   // first edition's panel
  platform::ObjectSlot SecondEdition;  // second edition's panel
  platform::ObjectSlot warning;        // warning panel
  platform::ObjectSlot BooksPanel;
  platform::ObjectSlot MainHome;

  void firstEdition();
  void secondEdition();
  void bookspanel();
};

// Closes a panel and brings back the subject menu; raises and drops the
// input blocker.
class Backtomenu : public platform::Component {
  ARBOOK_CLASS(Backtomenu)

 public:
  platform::ObjectSlot HideThis;           // the panel to close
  platform::ObjectSlot ActiveSubjectMenu;  // the subject menu
  platform::ObjectSlot Reading;
  platform::ObjectSlot Blocker;  // input blocker

  void Menu();
  void AnimalsAudio();
  void ActiveBlocker();
  void DeActiveBlocker();
};

// The warning panel and the home object it gives way to.
class warning : public platform::Component {
  ARBOOK_CLASS(warning)

 public:
  platform::ObjectSlot War;  // the warning panel
  platform::ObjectSlot Home;

  void warningg();
  void HomeButton();
};

class ContactUs : public platform::Component {
  ARBOOK_CLASS(ContactUs)

 public:
  platform::ObjectSlot ContactUsPanel;

  void AContactUs();
  void DContactUs();
};

class HideInstructions : public platform::Component {
  ARBOOK_CLASS(HideInstructions)

 public:
  platform::ObjectSlot Inst;  // instructions panel

  void ActiveIns();
  void HideIns();
};

}  // namespace arbook::shell
