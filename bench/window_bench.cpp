// CPU time to build and submit one window frame of Leafwise with 20 pages
// found and their models shown, at 1280x720, with and without a camera
// picture behind: the scene walk, the picture upload, the draw calls,
// the UI layout and its ImGui lists. The GPU's own time is left out (the
// frame is finished outside the timing). Also counts the allocations made
// while drawing, which should be none once the first frames have run.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <new>

#include "apps/arbook/app_classes.hpp"
#include "platform/backends/window/frontend.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/tracker.hpp"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Counting replacements of the global allocation functions; GCC cannot tell
// they pair with each other.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

namespace win = platform::window;

// Leafwise at 1280x720 with 20 animal pages found and their models shown;
// with `picture`, a new 640x480 camera picture comes every frame and is
// drawn behind the scene, as with a webcam.
void frame(benchmark::State& state, bool picture) {
  arbook::registerAllClasses();
  platform::Engine engine;
  engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(ARBOOK_SOURCE_DIR "/content")));
  engine.openScene("Leafwise");
  win::WindowOptions o;
  o.width = 1280;
  o.height = 720;
  win::Window window(o);
  win::Frontend frontend(engine, window, ARBOOK_SOURCE_DIR "/content");
  frontend.prepare();
  platform::vision::CameraFrame camera;
  // The picture covers the window (scaled by 2, its top and bottom cut
  // off); its field of view makes the window's 60 degrees, as without one.
  const double pictureFov = 2.0 * std::atan(480.0 / 360.0 * std::tan(30.0 * 3.14159265358979 / 180.0)) * 180.0 /
                            3.14159265358979;
  const auto intrinsics = platform::vision::Intrinsics::fromFieldOfView(cv::Size(640, 480), pictureFov);
  if (picture) {
    camera.image = cv::Mat(480, 640, CV_8UC3);
    cv::randu(camera.image, cv::Scalar::all(0), cv::Scalar::all(255));
    frontend.setCamera(&camera, &intrinsics);
  }

  // 20 animal pages in a grid in front of the camera, each found. The
  // switchboards show one page's model at a time, so the other models are
  // shown by hand, as a book with every page open would.
  auto& tracker = dynamic_cast<platform::ScriptedTracker&>(engine.tracker());
  std::vector<platform::PageAnchor*> anchors;
  for (platform::SceneObject* page : engine.find("Pages")->children()) {
    auto* a = page->getComponent<platform::PageAnchor>();
    if (a && page->children().size() == 1 && page->children()[0]->getComponent<platform::MeshView>() &&
        !page->children()[0]->children().empty())
      anchors.push_back(a);
    if (anchors.size() == 20) break;
  }
  for (int frame = 0; frame < 3; ++frame) {
    for (std::size_t i = 0; i < anchors.size(); ++i) {
      const float x = -0.4f + 0.2f * static_cast<float>(i % 5), y = -0.15f + 0.12f * static_cast<float>(i / 5);
      tracker.pose(*anchors[i], platform::Vec3(x, y, 1.0f), platform::quatFromEuler(platform::Vec3(0, -30, 0)));
      if (frame == 0) tracker.found(*anchors[i]);
    }
    engine.step();
  }
  for (platform::PageAnchor* a : anchors) a->object().children()[0]->setActive(true);
  for (int i = 0; i < 3; ++i) {  // warm up: buffers grow to their size
    ++camera.index;
    frontend.draw();
  }

  // The frame is finished (the rasteriser's threads done) outside the timing.
  const long before = allocations.load();
  for (auto _ : state) {
    ++camera.index;  // a new picture to upload
    frontend.draw();
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  state.counters["allocations_per_frame"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = static_cast<double>(frontend.renderer().drawCount());
  state.counters["instances"] = static_cast<double>(frontend.renderer().instanceCount());
  state.counters["ui_triangles"] = ImGui::GetDrawData()->TotalIdxCount / 3;
}

void LeafwiseFrameWith20Pages(benchmark::State& state) { frame(state, false); }
BENCHMARK(LeafwiseFrameWith20Pages)->Unit(benchmark::kMillisecond);

void LeafwiseFrameWith20PagesAndCameraPicture(benchmark::State& state) { frame(state, true); }
BENCHMARK(LeafwiseFrameWith20PagesAndCameraPicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << '\n';
    return 2;
  }
  benchmark::Shutdown();
  return 0;
}
