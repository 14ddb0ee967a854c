// The screen a scenario was written for (`screen W H`), its positions mapped
// onto the screen of the run, and presses on the drawn UI controls: a
// `pointer press X Y` on a button presses it as the window's mouse does, and
// the button clicks when the pointer is let go over it.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "platform/backends/window/ui_layout.hpp"
#include "platform/components/camera.hpp"
#include "platform/components/screen.hpp"
#include "platform/components/ui.hpp"
#include "platform/headless/scenario.hpp"
#include "platform/headless/scenario_table.hpp"

namespace platform {

namespace {

// The screen of the run: the main camera's, else the engine's screen (both
// at the window's size in a window, 1080 x 1920 headless by default).
glm::vec2 runScreen(Engine& engine) {
  if (ViewCamera* camera = ViewCamera::main(engine))
    if (camera->screenWidth > 0.0f && camera->screenHeight > 0.0f) return {camera->screenWidth, camera->screenHeight};
  return engine.service<Screen>().size;
}

std::string checkScreen(const ScenarioWords& w, ScenarioParseState&) {
  for (std::size_t i = 0; i < 2 && i < w.count; ++i) {
    float v = 0.0f;
    const char* end = w[i].data() + w[i].size();
    auto [q, ec] = std::from_chars(w[i].data(), end, v);
    if (ec == std::errc() && q == end && !(v >= 1.0f && v <= 65536.0f))
      return fmt::format("'screen' takes a width and a height in pixels from 1 to 65536, found '{}'", w[i]);
  }
  return "";
}

void screen(ScenarioPlay& p, const ScenarioArgs& a) {
  p.writtenFor = {a.number(0), a.number(1)};
  p.engine.service<Screen>().writtenFor = p.writtenFor;
}

// The UI item at a screen point (origin bottom left) of the run's screen.
const window::UiItem* controlAt(ScenarioPlay& p, const Vec3& point) {
  const glm::ivec2 size = glm::max(glm::ivec2(runScreen(p.engine) + 0.5f), glm::ivec2(1));
  p.layout->build(p.engine, size);
  return p.layout->hit({point.x, static_cast<float>(size.y) - point.y});
}

}  // namespace

ScenarioPlay::ScenarioPlay(Engine& e, const Scenario& s)
    : engine(e), scenario(s), failuresBefore(e.failureCount()), layout(std::make_unique<window::UiLayout>()),
      pages_(s.textCount()) {}

ScenarioPlay::~ScenarioPlay() = default;

Vec3 ScenarioPlay::onScreen(float x, float y) const {
  const glm::vec2 to = runScreen(engine);
  if (writtenFor.x <= 0.0f) return {x, y, 0.0f};
  return {x * to.x / writtenFor.x, y * to.y / writtenFor.y, 0.0f};
}

bool ScenarioPlay::pressControl(const Vec3& point) {
  const window::UiItem* item = controlAt(*this, point);
  if (!item) return false;
  if (item->slider) {
    Slider* s = item->slider;
    const float t = std::clamp((point.x - item->rect.x) / std::max(1.0f, item->rect.z), 0.0f, 1.0f);
    const float value = s->minimum + t * (s->maximum - s->minimum);
    ObjectRef ref(item->object);
    engine.queueAction([ref, s, value] {
      if (ref.get()) s->userMove(value);
    });
  } else if (item->button) {
    pressedButton = ObjectRef(item->object);
  }
  return true;  // a shade takes the press and does nothing
}

void ScenarioPlay::releaseControl() {
  SceneObject* pressed = pressedButton.get();
  pressedButton = {};
  if (!pressed) return;
  const window::UiItem* item = controlAt(*this, engine.nextInput().pointer);
  if (!item || item->object != pressed || !item->button) return;
  ObjectRef ref(pressed);
  Button* b = item->button;
  engine.queueAction([ref, b] {
    if (ref.get()) b->click();
  });
}

void addScreenScenarioCommands(ScenarioTable& t) {
  t.insert(t.end(), {{"screen", "", "FF", "", screen, checkScreen}});
}

}  // namespace platform
