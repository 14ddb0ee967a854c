// One frame of the "Leafwise" book with every page tracked and the model
// interaction busy, one event dispatch through a binding, and one pick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "bench/leafwise_pages.hpp"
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
  const std::vector<platform::PageAnchor*> pages = bookAnchors(engine);
  for (platform::PageAnchor* a : pages) tracker.found(*a);
  engine.step();

  platform::InputState& in = engine.nextInput();
  engine.queuePress(*engine.find("Pages/bat/Bat"));
  in.held[0] = in.down[0] = true;
  in.touches = {{0, platform::TouchPhase::Began, {300, 400}}, {1, platform::TouchPhase::Began, {500, 400}}};
  engine.step();

  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    poseEveryPage(tracker, pages, flip);
    in.touches[1].phase = platform::TouchPhase::Moved;
    in.touches[1].position.x = flip ? 600.0f : 500.0f;
    in.pointer.x = flip ? 560.0f : 540.0f;
    engine.step();
  }
  state.counters["anchors"] = static_cast<double>(pages.size());
  if (engine.failureCount() != 0) state.SkipWithError("the frame logged failures");
}
BENCHMARK(LeafwiseFrame);

// The same work as LeafwiseFrame written by hand for this one scene, the way
// a programmer with no engine would write its frame: plain structs, every
// anchor posed in world space, the math inlined, and of the models only the
// dragged one visited. Each anchor takes the tracker's raw pose and filters
// it as SmoothedPageAnchor does; the dragged model turns, the pinch scales
// it and the decoration spins. LeafwiseFrame / BareLeafwiseFrame is what
// the engine costs over the work itself.
namespace bare {

struct Pose {
  Vec3 position{0.0f};
  platform::Quat rotation{1, 0, 0, 0};
  Vec3 scale{1.0f};
};

struct Anchor {
  Pose pose;
  float size = 1.0f;
  Vec3 lastPosition{0.0f};
  Vec3 lastAngles{0.0f};
};

inline float pageAngle(float degrees) {
  float e = std::fmod(degrees, 360.0f);
  if (e > 270.0f) e -= 360.0f;
  return e;
}

struct Frame {
  std::vector<Anchor> anchors;
  Pose dragged;
  Vec3 dragReference{540.0f, 0.0f, 0.0f};
  Vec3 pinchStart{1.0f};
  float pinchDistance = 200.0f;
  Pose spinner;

  void run(const std::vector<Vec3>& rawPositions, const std::vector<platform::Quat>& rawRotations, const Vec3& pointer,
           const Vec3& touch0, const Vec3& touch1) {
    for (std::size_t i = 0; i < anchors.size(); ++i) {
      Anchor& a = anchors[i];
      const Vec3 e = platform::eulerFromQuat(rawRotations[i]);
      const Vec3 angles(pageAngle(e.x), pageAngle(e.y), pageAngle(e.z));
      const Vec3 dp = glm::abs(rawPositions[i] - a.lastPosition);
      const Vec3 da = glm::abs(angles - a.lastAngles);
      const bool positionGate = (dp.x > 0.06f || dp.y > 0.06f || dp.z > 0.06f) && (dp.x < 0.13f || dp.y < 0.13f || dp.z < 0.13f);
      const bool rotationGate = (da.x > 3.0f && da.y > 3.0f && da.z > 3.0f) && (da.x < 6.0f || da.y < 6.0f || da.z < 6.0f);
      if (positionGate || rotationGate) {
        a.lastPosition += (rawPositions[i] - a.lastPosition) * 0.2f;
        a.lastAngles += (angles - a.lastAngles) * 0.2f;
      }
      a.pose.position = a.lastPosition;
      a.pose.rotation = platform::quatFromEuler(a.lastAngles);
      a.pose.scale = Vec3(a.size);
    }
    const Vec3 offset = pointer - dragReference;
    dragged.rotation = glm::normalize(dragged.rotation * platform::quatFromEuler(Vec3(0.0f, -(offset.x + offset.y), 0.0f)));
    dragReference = pointer;
    dragged.scale = pinchStart * (glm::distance(touch0, touch1) / pinchDistance);
    spinner.rotation = glm::normalize(spinner.rotation * platform::quatFromEuler(Vec3(0.0f, 1.0f, 0.0f)));
  }
};

}  // namespace bare

void BareLeafwiseFrame(benchmark::State& state) {
  constexpr std::size_t kAnchors = 61;
  bare::Frame frame;
  frame.anchors.resize(kAnchors);
  for (bare::Anchor& a : frame.anchors) a.size = 0.2f;
  std::vector<Vec3> raw(kAnchors);
  std::vector<platform::Quat> rawTurns(kAnchors);
  const platform::Quat level(1, 0, 0, 0);
  const platform::Quat tilted = platform::quatFromEuler(Vec3(4.0f, 5.0f, 4.0f));
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    for (std::size_t i = 0; i < kAnchors; ++i) {
      raw[i] = Vec3(flip ? 0.1f : 0.0f, 0.0f, 0.5f + 0.01f * static_cast<float>(i));
      rawTurns[i] = flip ? tilted : level;
    }
    frame.run(raw, rawTurns, Vec3(flip ? 560.0f : 540.0f, 0, 0), Vec3(300, 400, 0),
              Vec3(flip ? 600.0f : 500.0f, 400, 0));
    benchmark::DoNotOptimize(frame.anchors.data());
    benchmark::DoNotOptimize(frame.dragged);
    benchmark::DoNotOptimize(frame.spinner);
    benchmark::ClobberMemory();
  }
  state.counters["anchors"] = static_cast<double>(kAnchors);
}
BENCHMARK(BareLeafwiseFrame);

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
