#include "books/animals/fixtures.hpp"

#include "books/animals/switchboard.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook::animals {

// ---------------------------------------------------------------- ADTesting

void ADTesting::bind(platform::ClassBuilder<ADTesting>& b) {
  b.field("Elephant", &ADTesting::Elephant)
      .field("Bat", &ADTesting::Bat)
      .field("Beagle", &ADTesting::Beagle)
      .field("Camel", &ADTesting::Camel)
      .field("CaneCorso", &ADTesting::CaneCorso)
      .field("CapeBufflo", &ADTesting::CapeBufflo);
}

void ADTesting::onStart() { startRoutine(showAndHide(), kRoutineName); }

void ADTesting::Activation() { writeSlots({&Elephant, &Bat, &Beagle, &Camel, &CaneCorso, &CapeBufflo}, true); }

void ADTesting::DActivation() { writeSlots({&Elephant, &Bat, &Beagle, &Camel, &CaneCorso, &CapeBufflo}, false); }

// An empty slot raises inside the routine, which ends it there: after a
// failure while showing, neither line is written and nothing is hidden.
platform::Routine ADTesting::showAndHide() {
  Activation();
  engine().log().info("Hello");
  co_await platform::waitSeconds(kShownSeconds);
  engine().log().info("ByeBye");
  DActivation();
}

// ---------------------------------------------------------------- Demoactivation

void Demoactivation::bind(platform::ClassBuilder<Demoactivation>& b) {
  b.state("temp", &Demoactivation::temp);
  b.places(kStartTemplate).places(kActivateTemplate);
  b.handler("UnLoadPrefab", &Demoactivation::UnLoadPrefab)
      .handler("activate", &Demoactivation::activate)
      .handler("Dactivate", &Demoactivation::Dactivate);
}

void Demoactivation::onStart() { place(kStartTemplate); }

void Demoactivation::UnLoadPrefab() { engine().remove(temp.get()); }

void Demoactivation::activate() {
  UnLoadPrefab();
  place(kActivateTemplate);
}

void Demoactivation::Dactivate() {}

void Demoactivation::place(std::string_view path) {
  platform::Engine& e = engine();
  // A missing template is logged by the store and gives null, which
  // instantiate refuses with a null reference before anything is made.
  temp = &e.instantiate(e.loadTemplate(path));
}

}  // namespace arbook::animals
