// The window's size: phone-shaped and fitted to the screen by default, the
// whole screen when full, and drawn over all of it.
#include <SDL.h>

#include "platform/backends/window/overlay.hpp"
#include "window_fixture.hpp"

namespace {

using platform::window::fittedSize;

TEST(WindowSize, DefaultIsPhoneShapedWithinNinetyPercentOfTheScreen) {
  struct Case {
    glm::ivec2 screen, window;
  } cases[] = {
      {{1920, 1080}, {540, 960}},  // room for the full phone size
      {{720, 1280}, {540, 960}},
      {{1280, 720}, {364, 648}},   // a short screen: 90 % of its height
      {{360, 640}, {324, 576}},
      {{3000, 500}, {253, 450}},
      {{400, 2000}, {360, 640}},   // a narrow one: 90 % of its width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y);
    const glm::ivec2 w = fittedSize(c.screen);
    EXPECT_EQ(w, c.window);
    EXPECT_LE(w.y, c.screen.y * 9 / 10);
    EXPECT_LE(w.x, c.screen.x * 9 / 10);
  }
}

// The developer overlay's windows tile the screen without covering each
// other, from a small phone up, in either orientation.
TEST(WindowSize, OverlayWindowsNeverOverlap) {
  for (const auto& [w, h] : {std::pair{360.0f, 640.0f}, {640.0f, 360.0f}, {364.0f, 648.0f}, {540.0f, 960.0f},
                             {1280.0f, 720.0f}, {1920.0f, 1080.0f}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    const auto panels = platform::window::overlayPanels(w, h);
    for (std::size_t i = 0; i < panels.size(); ++i) {
      const auto& a = panels[i];
      SCOPED_TRACE(a.name);
      EXPECT_GE(a.x, 0.0f);
      EXPECT_GE(a.y, 0.0f);
      EXPECT_LE(a.x + a.width, w);
      EXPECT_LE(a.y + a.height, h);
      EXPECT_GE(a.width, 100.0f);  // room for a line of text
      EXPECT_GE(a.height, 60.0f);
      for (std::size_t j = i + 1; j < panels.size(); ++j) {
        const auto& b = panels[j];
        const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                           b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << "covers " << b.name;
      }
    }
  }
}

class WindowOnScreen : public windowtest::WindowFixture {
 protected:
  glm::ivec2 display() {
    SDL_Rect r{};
    EXPECT_EQ(SDL_GetDisplayBounds(0, &r), 0) << SDL_GetError();
    return {r.w, r.h};
  }
  void openWith(platform::window::WindowOptions o) {
    arbook::registerAllClasses();
    engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(windowtest::kTestContent)));
    engine.openScene("Page");
    window = std::make_unique<platform::window::Window>(o);
    frontend = std::make_unique<platform::window::Frontend>(engine, *window, windowtest::kTestContent);
    frontend->prepare();
  }
};

TEST_F(WindowOnScreen, DefaultWindowFitsTheScreenItOpensOn) {
  openWith({});
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  EXPECT_EQ(window->size(), fittedSize({usable.w, usable.h}));
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window->handle(), &x, &y);
  SDL_GetWindowSize(window->handle(), &w, &h);
  EXPECT_GE(x, usable.x);
  EXPECT_GE(y, usable.y);
  EXPECT_LE(x + w, usable.x + usable.w);
  EXPECT_LE(y + h, usable.y + usable.h);
}

// Full screen, the first frame already covers the whole display: the scene
// (without a camera picture, its backdrop) is drawn over every pixel.
TEST_F(WindowOnScreen, FullScreenDrawsTheWholeScreen) {
  platform::window::WindowOptions o;
  o.fullscreen = true;
  openWith(o);
  EXPECT_EQ(window->size(), display());
  frames(1);
  const cv::Mat p = picture();
  ASSERT_EQ(p.cols, display().x);
  ASSERT_EQ(p.rows, display().y);
  EXPECT_GT(share(p, {0, 0, p.cols, p.rows}, backdrop), 0.95);
  // Nothing left undrawn along the far edges, where a smaller drawing would stop.
  EXPECT_EQ(share(p, {p.cols - 8, 0, 8, p.rows}, backdrop), 1.0);
  EXPECT_EQ(share(p, {0, p.rows - 8, p.cols, 8}, backdrop), 1.0);
}

}  // namespace
