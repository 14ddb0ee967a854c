// The scenario commands about the UI controls: clicking buttons, moving
// sliders, and what labels, fill images and sliders show.
#include <fmt/format.h>

#include <cmath>

#include "platform/components/ui.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/headless/scenario_table.hpp"

namespace platform {

namespace {

// Finds the object first, which fails the script by itself if the path names nothing, then the
// component on it. Since p.fail never returns, callers get a reference to a real component and
// need no null check.
template <class T>
T& componentOf(ScenarioPlay& p, std::string_view path, const char* className) {
  T* c = p.object(path).getComponent<T>();
  if (!c) p.fail(fmt::format("object '{}' has no {}", path, className));
  return *c;
}

void click(ScenarioPlay& p, const ScenarioArgs& a) {
  Button* b = &componentOf<Button>(p, a.text(0), "Button");
  ObjectRef ref(&b->object());
  // The lookup happens now but the click runs later, from the queue. ref is asked again at that
  // moment, so b is not touched if the object has gone in between.
  p.engine.queueAction([ref, b] {
    if (ref.get()) b->click();
  });
}

void slide(ScenarioPlay& p, const ScenarioArgs& a) {
  Slider* s = &componentOf<Slider>(p, a.text(0), "Slider");
  ObjectRef ref(&s->object());
  const float v = a.number(1);
  p.engine.queueAction([ref, s, v] {
    if (ref.get()) s->userMove(v);
  });
}

void expectText(ScenarioPlay& p, const ScenarioArgs& a) {
  const TextLabel& t = componentOf<TextLabel>(p, a.text(0), "TextLabel");
  // An exact match, letter case and spaces included; "" expects an empty label.
  if (t.text != a.text(1))
    p.fail(fmt::format("expected the text of '{}' to be \"{}\", but it is \"{}\"", a.text(0), a.text(1), t.text));
}

void expectFill(ScenarioPlay& p, const ScenarioArgs& a) {
  const FillImage& f = componentOf<FillImage>(p, a.text(0), "FillImage");
  // The tolerance may be left out of the script: wanting 0.5, a fill of 0.5000005 passes by
  // default and 0.50001 fails.
  if (!within(f.fill, a.number(1), a.numberOr(2, 1e-6f)))
    p.fail(fmt::format("expected the fill of '{}' to be {}, but it is {}", a.text(0), a.number(1), f.fill));
}

void expectSlider(ScenarioPlay& p, const ScenarioArgs& a) {
  const Slider& s = componentOf<Slider>(p, a.text(0), "Slider");
  // Looser than the default for fills: wanting 0.5, a slider at 0.5004 passes and one at 0.502
  // fails.
  const float tol = a.numberOr(2, 1e-3f);
  if (!within(s.value, a.number(1), tol))
    p.fail(fmt::format("expected the slider '{}' at {} within {}, but it is at {}", a.text(0), a.number(1), tol,
                       s.value));
}

void expectRange(ScenarioPlay& p, const ScenarioArgs& a) {
  const Slider& s = componentOf<Slider>(p, a.text(0), "Slider");
  // The two bounds take arguments 1 and 2, so the optional tolerance is argument 3 here; it
  // applies to each bound separately.
  const float tol = a.numberOr(3, 1e-3f);
  if (!within(s.minimum, a.number(1), tol) || !within(s.maximum, a.number(2), tol))
    p.fail(fmt::format("expected the slider '{}' to run from {} to {}, but it runs from {} to {}", a.text(0),
                       a.number(1), a.number(2), s.minimum, s.maximum));
}

}  // namespace

void addUiScenarioCommands(ScenarioTable& t) {
  // The actions read their arguments by position, so a change to a shape must be matched there:
  // "PF" with an optional "F" puts the path at 0, the number at 1 and the tolerance at 2.
  t.insert(t.end(), {
                        {"click", "", "P", "", click},
                        {"slide", "", "PF", "", slide},
                        {"expect", "text", "PP", "", expectText},
                        {"expect", "fill", "PF", "F", expectFill},
                        {"expect", "slider", "PF", "F", expectSlider},
                        {"expect", "range", "PFF", "F", expectRange},
                    });
}

}  // namespace platform
