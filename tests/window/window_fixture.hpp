#pragma once
// A window on the virtual display with the engine drawn into it, and pixel
// checks over regions of what it drew.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/arbook/app_classes.hpp"
#include "platform/backends/window/frontend.hpp"
#include "platform/core/content.hpp"

namespace windowtest {

inline const std::string kTestContent = ARBOOK_WINDOW_TEST_DATA "/content";
inline const std::string kBundledContent = ARBOOK_SOURCE_DIR "/content";

class WindowFixture : public ::testing::Test {
 protected:
  void open(const std::string& folder, const std::string& scene, int width = 540, int height = 960) {
    arbook::registerAllClasses();
    engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(folder)));
    engine.openScene(scene);
    platform::window::WindowOptions o;
    o.width = width;
    o.height = height;
    window = std::make_unique<platform::window::Window>(o);
    frontend = std::make_unique<platform::window::Frontend>(engine, *window, folder);
    frontend->prepare();
  }
  void TearDown() override {
    frontend.reset();
    window.reset();
  }

  // Draws the current state and gives the picture (BGR, top row first).
  cv::Mat picture() {
    frontend->draw();
    cv::Mat p = window->readPixels();
    window->swap();
    return p;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step();
  }
  // Steps frames until `state` holds, up to a generous limit; false if it never did.
  template <class State>
  bool framesUntil(State state, int limit = 600) {
    for (int i = 0; i < limit && !state(); ++i) engine.step();
    return state();
  }
  // Steps frames until the display has sent what it sends about a new
  // window (shown, focus, the pointer entering it), so none of it lands
  // between the presses and releases a test sends.
  void settle() {
    frames(2);
    for (int i = 0; i < 100 && SDL_WaitEventTimeout(nullptr, 30) == 1; ++i) engine.step();
  }

  static bool backdrop(const cv::Vec3b& c) {
    using platform::window::kBackdrop;
    auto near = [](unsigned char v, float want) { return std::abs(static_cast<float>(v) - want * 255.0f) <= 2.0f; };
    return near(c[2], kBackdrop[0]) && near(c[1], kBackdrop[1]) && near(c[0], kBackdrop[2]);
  }
  // The share of the pixels in `r` (clipped to the picture) for which `test` holds.
  template <class Test>
  static double share(const cv::Mat& p, cv::Rect r, Test test) {
    r &= cv::Rect(0, 0, p.cols, p.rows);
    if (r.area() == 0) return 0.0;
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) n += test(p.at<cv::Vec3b>(y, x)) ? 1 : 0;
    return static_cast<double>(n) / r.area();
  }
  static cv::Rect around(glm::vec2 pixel, int half) {
    return {static_cast<int>(pixel.x) - half, static_cast<int>(pixel.y) - half, 2 * half, 2 * half};
  }

  platform::Engine engine;
  std::unique_ptr<platform::window::Window> window;
  std::unique_ptr<platform::window::Frontend> frontend;
};

}  // namespace windowtest
