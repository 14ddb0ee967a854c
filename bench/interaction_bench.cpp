// One frame of the "Leafwise" book with every page tracked and the model
// interaction busy, one event dispatch through a binding, and one pick.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "interaction/transform_extend.hpp"
#include "platform/components/camera.hpp"
#include "platform/components/collider.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"

namespace {

using platform::Vec3;

std::shared_ptr<const platform::Content> bundledContent() {
  static const auto content = std::make_shared<const platform::Content>(
      platform::Content::load(std::filesystem::path(ARBOOK_SOURCE_DIR) / "content"));
  return content;
}

std::vector<platform::PageAnchor*> anchors(platform::Engine& engine) {
  std::vector<platform::PageAnchor*> out;
  for (platform::SceneObject* page : engine.find("Pages")->children())
    out.push_back(page->getComponent<platform::PageAnchor>());
  return out;
}

// Every page found and posed every frame (alternating between two raw poses
// that the filter follows), two fingers pinching the bat and the pointer
// dragging it, the decoration spinning.
void LeafwiseFrame(benchmark::State& state) {
  arbook::registerAllClasses();
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(bundledContent());
  engine.openScene("Leafwise");
  auto& tracker = dynamic_cast<platform::ScriptedTracker&>(engine.tracker());
  const std::vector<platform::PageAnchor*> pages = anchors(engine);
  for (platform::PageAnchor* a : pages) tracker.found(*a);
  engine.step();

  platform::InputState& in = engine.nextInput();
  engine.queuePress(*engine.find("Pages/bat/Bat"));
  in.held[0] = in.down[0] = true;
  in.touches = {{0, platform::TouchPhase::Began, {300, 400}}, {1, platform::TouchPhase::Began, {500, 400}}};
  engine.step();

  const platform::Quat level(1, 0, 0, 0);
  const platform::Quat tilted = platform::quatFromEuler(Vec3(4.0f, 5.0f, 4.0f));
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    for (std::size_t i = 0; i < pages.size(); ++i)
      tracker.pose(*pages[i], Vec3(flip ? 0.1f : 0.0f, 0.0f, 0.5f + 0.01f * static_cast<float>(i)),
                   flip ? tilted : level);
    in.touches[1].phase = platform::TouchPhase::Moved;
    in.touches[1].position.x = flip ? 600.0f : 500.0f;
    in.pointer.x = flip ? 560.0f : 540.0f;
    engine.step();
  }
  state.counters["anchors"] = static_cast<double>(pages.size());
  if (engine.failureCount() != 0) state.SkipWithError("the frame logged failures");
}
BENCHMARK(LeafwiseFrame);

// A bound handler called the way a page event or a button calls it.
void EventDispatch(benchmark::State& state) {
  arbook::registerAllClasses();
  platform::Engine engine;
  engine.log().setConsole(false);
  platform::SceneObject& cube = engine.createObject("Cube");
  auto& te = engine.addComponent<arbook::interaction::TransformExtend>(cube);
  te.MoveAll();  // moving: further start calls return at once, so the dispatch is what is timed
  platform::EventList events;
  events.add(platform::Binding{&cube, &te, te.classInfo().handler("MoveAll")});
  for (auto _ : state) engine.fire(events);
}
BENCHMARK(EventDispatch);

// The press at a screen point, through the main camera, over the hit boxes
// of every model of the book, all shown.
void PickAmongModels(benchmark::State& state) {
  arbook::registerAllClasses();
  platform::Engine engine;
  engine.log().setConsole(false);
  engine.setContent(bundledContent());
  engine.openScene("Leafwise");
  for (platform::SceneObject* page : engine.find("Pages")->children())
    for (platform::SceneObject* content : page->children()) content->setActive(true);
  engine.step();
  const platform::Picking& picking = engine.service<platform::Picking>();
  for (auto _ : state) benchmark::DoNotOptimize(picking.pickAt(Vec3(540.0f, 960.0f, 0.0f)));
}
BENCHMARK(PickAmongModels);

}  // namespace
