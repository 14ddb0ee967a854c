#include "books/animals/fixtures.hpp"

#include "platform/components/switchboard.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook::animals {

// ---------------------------------------------------------------- ADTesting

namespace {

// The six slots, and what showing and hiding them does: all six in slot
// order. The two are steps of the routine, not handlers the scene data binds.
const platform::SlotTable<ADTesting>& slots() {
  using B = ADTesting;
  static const platform::SlotTable<B> table({{"Elephant", &B::Elephant},
                                             {"Bat", &B::Bat},
                                             {"Beagle", &B::Beagle},
                                             {"Camel", &B::Camel},
                                             {"CaneCorso", &B::CaneCorso},
                                             {"CapeBufflo", &B::CapeBufflo}});
  return table;
}
const platform::Steps<ADTesting>& showSteps() {
  static const auto steps = slots().steps("+Elephant +Bat +Beagle +Camel +CaneCorso +CapeBufflo");
  return steps;
}
const platform::Steps<ADTesting>& hideSteps() {
  static const auto steps = slots().steps("-Elephant -Bat -Beagle -Camel -CaneCorso -CapeBufflo");
  return steps;
}

}  // namespace

void ADTesting::bind(platform::ClassBuilder<ADTesting>& b) {
  slots().bind(b);
  showSteps();
  hideSteps();
}

void ADTesting::onStart() { startRoutine(showAndHide(), kRoutineName); }

void ADTesting::Activation() { showSteps().run(*this); }

void ADTesting::DActivation() { hideSteps().run(*this); }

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
