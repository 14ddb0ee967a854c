// Models read at load, the screen layout of UI controls, window events as
// the engine's input, and what `arbook play` says when it cannot start. Only
// the command's cases need a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

#include "apps/arbook/app_classes.hpp"
#include "platform/backends/window/input.hpp"
#include "platform/backends/window/meshes.hpp"
#include "platform/backends/window/ui_layout.hpp"
#include "platform/components/ui.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/tracker.hpp"
#include "window_program.hpp"

namespace {

namespace win = platform::window;
// The macro has to expand to a string literal, because it is joined to "/content" at compile time.
// The models' paths below start with their own slash.
const std::string kContent = ARBOOK_WINDOW_TEST_DATA "/content";

TEST(Models, GltfTrianglesComeWithTheirPlaceAndFlatNormals) {
  const win::MeshData m = win::loadModel(kContent + "/models/triangle.gltf");
  // An ASSERT ends the test here, so the vertex checks below do not run on a model of another
  // size.
  ASSERT_EQ(m.indices.size(), 3u);
  EXPECT_FLOAT_EQ(m.vertices[2].position[1], 1.0f);
  // Only the size of the z part is checked, so the normal may point to either side of the plane.
  EXPECT_FLOAT_EQ(std::abs(m.vertices[0].normal[2]), 1.0f);  // the triangle lies in the x-y plane
}

// The base colour texture comes with the model, from a file beside it or
// from inside it: the same picture, the texture coordinates per vertex.
TEST(Models, BaseColourTextureIsReadFromBesideTheFileOrFromInsideIt) {
  for (const char* file : {"/models/textured.gltf", "/models/textured-embedded.gltf"}) {
    const win::MeshData m = win::loadModel(kContent + file);
    ASSERT_EQ(m.textures.size(), 1u) << file;
    ASSERT_EQ(m.pieces.size(), 1u) << file;
    EXPECT_EQ(m.pieces[0].texture, 0) << file;
    // Six indices are two triangles of three corners each, which make up the quad.
    EXPECT_EQ(m.pieces[0].count, 6u) << file;
    const win::Texture& t = m.textures[0];
    // The size is settled before the pixels are read: 2 x 2 pixels of 4 bytes make 16, so the
    // first 8 bytes compared below are one whole row, a red and a blue pixel.
    ASSERT_EQ(t.width, 2);
    ASSERT_EQ(t.height, 2);
    // Left red, right blue, opaque.
    EXPECT_EQ(std::vector<unsigned char>(t.rgba.begin(), t.rgba.begin() + 8),
              (std::vector<unsigned char>{230, 30, 30, 255, 30, 30, 230, 255}))
        << file;
    // This corner has different u and v, so a reader that swapped the two would give 0 and 1 here
    // and fail.
    EXPECT_FLOAT_EQ(m.vertices[2].uv[0], 1.0f) << file;
    EXPECT_FLOAT_EQ(m.vertices[2].uv[1], 0.0f) << file;
  }
}

// A model, or a texture it names, that is missing or damaged: one line
// naming the model and the file.
TEST(Models, MissingOrDamagedFilesAreOneLineNamingTheFile) {
  struct Case {
    const char* model;
    const char* names;  // besides the model
  };
  for (const Case& c : {Case{"/models/damaged.gltf", ""}, Case{"/models/absent.glb", ""},
                        Case{"/models/missing-texture.gltf", "absent.png"},
                        Case{"/models/damaged-texture.gltf", "damaged.png"}}) {
    // An exception of another type is not caught here and fails the test. ADD_FAILURE does not end
    // the loop, so the remaining files are still tried after one that loads by mistake.
    try {
      win::loadModel(kContent + c.model);
      ADD_FAILURE() << c.model << " loaded";
    } catch (const win::AssetError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(kContent + c.model), std::string::npos) << what;
      EXPECT_NE(what.find(c.names), std::string::npos) << what;
      // Even a line break at the end of the message counts as a failure.
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

// Anchors are read from text alone; nothing else is looked up.
struct NoResolver : platform::FieldResolver {
  // Throwing makes an unexpected lookup fail the test instead of passing with a made-up object.
  platform::SceneObject& object(const std::string&) override { throw std::runtime_error("no objects"); }
  platform::Binding binding(const nlohmann::json&) override { throw std::runtime_error("no bindings"); }
};

TEST(UiLayout, AnchorsPinControlsToTheScreenInUnitsOfItsShorterSide) {
  arbook::registerAllClasses();
  struct Case {
    const char* anchor;
    platform::Vec3 position;
    glm::vec4 rect;  // on a 540 x 960 window: half the 1080-unit layout
  };
  const Case cases[] = {
      {"topLeft", {20, -20, 0}, {10, 10, 100, 50}},
      {"bottomRight", {-20, 20, 0}, {540 - 10 - 100, 960 - 10 - 50, 100, 50}},
      {"center", {0, 100, 0}, {270 - 50, 480 - 25 - 50, 100, 50}},
      {"top", {0, 0, 0}, {270 - 50, 0, 100, 50}},
      {"right", {0, 0, 0}, {440, 480 - 25, 100, 50}},
      {"topRight", {-20, -20, 0}, {540 - 10 - 100, 10, 100, 50}},
      {"bottomLeft", {20, 20, 0}, {10, 960 - 10 - 50, 100, 50}},
      {"bottom", {0, 0, 0}, {270 - 50, 960 - 50, 100, 50}},
      {"left", {0, 0, 0}, {0, 480 - 25, 100, 50}},
  };
  for (const Case& c : cases) {
    platform::Engine engine;
    platform::SceneObject& o = engine.createObject("Control");
    auto& b = engine.addComponent<platform::Button>(o);
    NoResolver resolver;
    platform::FieldTraits<platform::ScreenAnchor>::assign(b.anchor, c.anchor, resolver);
    b.position = c.position;
    b.size = platform::Vec3(200, 100, 0);
    win::UiLayout layout;
    layout.build(engine, {540, 960});
    ASSERT_EQ(layout.items().size(), 1u) << c.anchor;
    const glm::vec4 r = layout.items()[0].rect;
    EXPECT_NEAR(r.x, c.rect.x, 0.01) << c.anchor;
    EXPECT_NEAR(r.y, c.rect.y, 0.01) << c.anchor;
    EXPECT_NEAR(r.z, c.rect.z, 0.01) << c.anchor;
    EXPECT_NEAR(r.w, c.rect.w, 0.01) << c.anchor;
  }
}

// A control under a page anchor is laid out (and takes clicks) only while
// the page's content is drawn, by the anchor's hide mode.
TEST(UiLayout, ControlsUnderAPageAreLaidOutWhileItsContentIsDrawn) {
  arbook::registerAllClasses();
  struct Mode {
    platform::HideMode hide;
    bool before, whileFound, afterLost;
  };
  for (const Mode m : {Mode{platform::HideMode::Always, false, true, false},
                       Mode{platform::HideMode::UntilFound, false, true, true},
                       Mode{platform::HideMode::Never, true, true, true}}) {
    SCOPED_TRACE(static_cast<int>(m.hide));
    platform::Engine engine;
    platform::SceneObject& page = engine.createObject("Page");
    auto& anchor = engine.addComponent<platform::PageAnchor>(page);
    anchor.page = "p";
    anchor.hide = m.hide;
    engine.addComponent<platform::Button>(engine.createObject("Card", &page));
    const auto laidOut = [&] {
      win::UiLayout layout;
      layout.build(engine, {540, 960});
      return !layout.items().empty();
    };
    EXPECT_EQ(laidOut(), m.before);
    anchor.setTracked(true);
    EXPECT_EQ(laidOut(), m.whileFound);
    anchor.setTracked(false);
    EXPECT_EQ(laidOut(), m.afterLost);
  }
}

TEST(UiLayout, FlowStacksShownControlsDownTheMiddleAndSkipsHiddenOnes) {
  arbook::registerAllClasses();
  platform::Engine engine;
  platform::SceneObject& menu = engine.createObject("Menu");
  for (const char* name : {"First", "Hidden", "Second"}) {
    platform::SceneObject& o = engine.createObject(name, &menu);
    engine.addComponent<platform::Button>(o);
    engine.addComponent<platform::TextLabel>(o).text = name;
  }
  engine.find("Menu/Hidden")->setActive(false);
  win::UiLayout layout;
  // The shorter side is 1080 here, so one layout unit is one pixel and the middle of the window is
  // at x = 540.
  layout.build(engine, {1080, 1920});
  ASSERT_EQ(layout.items().size(), 2u);
  // These refer to the layout's own items, and hit() is compared with them by address below. The
  // layout must not be built again while they are in use.
  const auto& a = layout.items()[0];
  const auto& b = layout.items()[1];
  EXPECT_EQ(a.label->text, "First");  // one item per object: the button with its label
  EXPECT_EQ(b.label->text, "Second");
  EXPECT_NEAR(a.rect.x + a.rect.z / 2, 540.0f, 0.01);
  EXPECT_GT(b.rect.y, a.rect.y + a.rect.w);
  EXPECT_EQ(layout.hit({540, a.rect.y + 1}), &a);
  EXPECT_EQ(layout.hit({5, 5}), nullptr);
}

TEST(UiLayout, FlowIsACentredColumnThatWrapsIntoColumnsSideBySideWhenTooTall) {
  arbook::registerAllClasses();
  platform::Engine engine;
  platform::SceneObject& menu = engine.createObject("Menu");
  for (int i = 0; i < 12; ++i) engine.addComponent<platform::Button>(engine.createObject("B" + std::to_string(i), &menu));
  struct Case {
    glm::ivec2 window;
    std::size_t columns;
  };
  // The wrap depends on the height in layout units, not in pixels. The 400 x 300 window has a
  // scale of 300 / 1080, so it is 1080 units tall like the 1920 x 1080 one, and also needs two
  // columns.
  for (const Case& c : {Case{{1080, 1920}, 1}, Case{{1920, 1080}, 2}, Case{{400, 300}, 2}}) {
    win::UiLayout layout;
    layout.build(engine, c.window);
    ASSERT_EQ(layout.items().size(), 12u);
    // The bounds start inside out, so the first item replaces both of them.
    glm::vec2 low(1e9f), high(-1e9f);
    std::vector<float> lefts;
    for (const auto& i : layout.items()) {
      low = glm::min(low, glm::vec2(i.rect.x, i.rect.y));
      high = glm::max(high, glm::vec2(i.rect.x + i.rect.z, i.rect.y + i.rect.w));
      // Columns are counted by their distinct left edges. The comparison is exact, so the items of
      // a column must share the very same x.
      if (std::find(lefts.begin(), lefts.end(), i.rect.x) == lefts.end()) lefts.push_back(i.rect.x);
    }
    const std::string at = std::to_string(c.window.x) + "x" + std::to_string(c.window.y);
    EXPECT_EQ(lefts.size(), c.columns) << at;
    // Inside the window, and as far from its left as from its right edge
    // (the tallest column as far from the top as from the bottom).
    EXPECT_GE(low.x, 0.0f) << at;
    EXPECT_GE(low.y, 0.0f) << at;
    EXPECT_LE(high.x, static_cast<float>(c.window.x)) << at;
    EXPECT_LE(high.y, static_cast<float>(c.window.y)) << at;
    EXPECT_NEAR(low.x, static_cast<float>(c.window.x) - high.x, 1.0f) << at;
    EXPECT_NEAR(low.y, static_cast<float>(c.window.y) - high.y, 1.0f) << at;
    // In scene order, down each column.
    for (std::size_t k = 1; k < layout.items().size(); ++k) {
      const auto& a = layout.items()[k - 1].rect;
      const auto& b = layout.items()[k].rect;
      // Within a column the next item is lower. At a wrap it starts higher up again, but further
      // right, so one of the two must hold.
      EXPECT_TRUE(b.y > a.y || b.x > a.x) << at << " item " << k;
    }
  }
}

// The books' own layout (tools/book_parts.py): the home button top left,
// the reset button bottom right, the info card in the top row beside the
// home button, whatever the window's size and orientation.
TEST(UiLayout, BookControlsSitInTheirCornersInEitherOrientation) {
  arbook::registerAllClasses();
  platform::Engine engine;
  engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(ARBOOK_SOURCE_DIR "/content")));
  engine.openScene("Leafwise");
  for (const char* path : {"Canvas/ResetButtons/ResetAfricanElephant", "Canvas/Cards/AfricanElephantUI"})
    engine.find(path)->setActive(true);
  for (glm::ivec2 window : {glm::ivec2(540, 960), glm::ivec2(960, 540), glm::ivec2(1280, 720), glm::ivec2(2160, 3840)}) {
    win::UiLayout layout;
    layout.build(engine, window);
    auto rect = [&](const char* name) {
      for (const auto& i : layout.items())
        if (i.object->name() == name) return i.rect;
      ADD_FAILURE() << name << " not laid out";
      return glm::vec4(0.0f);
    };
    const glm::vec2 w(window);
    const std::string at = std::to_string(window.x) + "x" + std::to_string(window.y);
    const glm::vec4 home = rect("HomeButton"), reset = rect("ResetAfricanElephant"), card = rect("AfricanElephantUI");
    EXPECT_TRUE(home.x > 0 && home.y > 0 && home.x + home.z < 0.4f * w.x && home.y + home.w < 0.2f * w.y) << at;
    EXPECT_TRUE(reset.x > 0.6f * w.x && reset.y > 0.8f * w.y && reset.x + reset.z < w.x && reset.y + reset.w < w.y)
        << at;
    EXPECT_GT(card.x, home.x + home.z) << at;  // right of the home button, in its row
    EXPECT_LT(card.x + card.z, w.x) << at;
    EXPECT_GT(card.y, 0.0f) << at;
    EXPECT_LT(card.y, home.y + home.w) << at;
    EXPECT_LT(card.y + card.w, 0.2f * w.y) << at;  // at the top, clear of the page held below
  }
}

using windowtest::runProgram;

TEST(PlayCommand, BadStartsAreOneLineAndExitTwo) {
  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"play --content " + kContent + " --scene BadModel --frames 1 --audio null", "damaged.gltf: bad model"},
      {"play --content " + kContent + " --scene MissingModel --frames 1 --audio null",
       "absent.glb: model file not found"},
      {"play --content " + kContent + " --scene MissingTexture --frames 1 --audio null", "absent.png"},
      {"play --content " + kContent + " --size 12 --frames 1 --audio null", "--size"},
      {"play --content " + kContent + " --screenshot shot.png --frames 1 --audio null", "--screenshot"},
      // The camera opens before the sound device, whose warning would come first.
      {"play --content " + kContent + " --camera 99 --frames 1 --audio openal", "camera 99: cannot open the camera"},
  };
  for (const Case& c : cases) {
    std::string err;
    // Mesa's loader, asked to say all it does, still says nothing here (not --verbose).
    EXPECT_EQ(runProgram(c.args, err, "LIBGL_DEBUG=verbose ALSA_CONFIG_PATH=/nonexistent"), 2) << c.args;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

TEST(PlayCommand, WithoutADisplayPlaySaysSoAndRunStillWorks) {
  std::string err;
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY";
  EXPECT_EQ(runProgram("play --frames 1 --audio null", err, noDisplay), 2);
  EXPECT_NE(err.find("error: no display"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // The display is looked for before the sound device, whose warning would come first.
  EXPECT_EQ(runProgram("play --frames 1 --audio openal", err, noDisplay + " ALSA_CONFIG_PATH=/nonexistent"), 2);
  EXPECT_TRUE(err.starts_with("error: no display")) << err;
  EXPECT_EQ(runProgram("run --content " + kContent + " --frames 2 --quiet", err, noDisplay), 0) << err;
}

}  // namespace

namespace input {

// SDL_Event is a union, so the position must go into the member that belongs to the type: motion
// for a move, button for a press or release.
SDL_Event mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// SDL gives finger positions as fractions of the window, from 0 to 1 with the origin at the top
// left, not in pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

TEST(Input, CtrlDragIsAPinchMirroredThroughTheWindowCentre) {
  arbook::registerAllClasses();
  platform::Engine engine;
  win::InputBridge bridge(engine);
  // This layout is never built and has no items, so no control can take the press.
  win::UiLayout none;
  const glm::ivec2 window(540, 960);
  SDL_SetModState(KMOD_LCTRL);
  // The centre is (270, 480), so the press at (200, 400) is mirrored to (340, 560). Counted from
  // the bottom, the two points are (200, 560) and (340, 400).
  bridge.handle(mouse(SDL_MOUSEBUTTONDOWN, 200, 400), none, window);
  // Ctrl is let go right after the press, so the drag below must stay a pinch without it. The
  // modifier state is also shared by the whole process and would reach later tests.
  SDL_SetModState(KMOD_NONE);
  auto& touches = engine.nextInput().touches;
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_EQ(touches[0].position, glm::vec2(200, 560));  // screen points: origin bottom left
  EXPECT_EQ(touches[1].position, glm::vec2(340, 400));
  // The step takes the press as a frame of its own. The motion then belongs to the next frame,
  // where the touch is Moved and no longer Began.
  engine.step();
  bridge.handle(mouse(SDL_MOUSEMOTION, 100, 300), none, window);
  EXPECT_EQ(engine.nextInput().touches[0].phase, platform::TouchPhase::Moved);
  EXPECT_EQ(engine.nextInput().touches[1].position, glm::vec2(440, 300));
  bridge.handle(mouse(SDL_MOUSEBUTTONUP, 100, 300), none, window);
  for (const auto& t : engine.nextInput().touches) EXPECT_EQ(t.phase, platform::TouchPhase::Ended);
  // The first step hands the ended touches to the engine, and the second one leaves them out.
  engine.step();
  engine.step();
  EXPECT_TRUE(engine.input().touches.empty());
}

// Clicks as the trace records them.
struct Clicks : platform::EngineObserver {
  void onRecord(std::string_view type, const nlohmann::json& data) override {
    if (type == "click") paths.push_back(data["path"].get<std::string>());
  }
  std::vector<std::string> paths;
};

// Two buttons that overlap, the later one in scene order drawn on top, and
// a slider: a press and release go to the button on top where they overlap,
// and a press on the slider grabs it at that point.
TEST(Input, AClickGoesToTheButtonOnTopAndASliderIsGrabbedWhereItIsPressed) {
  arbook::registerAllClasses();
  platform::Engine engine;
  Clicks clicks;
  engine.addObserver(&clicks);
  const auto control = [&](auto& c, platform::Vec3 position, platform::Vec3 size) {
    c.anchor = platform::ScreenAnchor::TopLeft;
    c.position = position;  // y up in the scene data
    c.size = size;
  };
  control(engine.addComponent<platform::Button>(engine.createObject("Back")), {0, 0, 0}, {400, 200, 0});
  control(engine.addComponent<platform::Button>(engine.createObject("Front")), {100, -50, 0}, {400, 200, 0});
  auto& slider = engine.addComponent<platform::Slider>(engine.createObject("Volume"));
  control(slider, {0, -600, 0}, {400, 100, 0});
  slider.maximum = 10.0f;
  win::InputBridge bridge(engine);
  win::UiLayout layout;
  const glm::ivec2 window(1080, 1920);  // one layout unit a pixel
  layout.build(engine, window);
  const auto clickAt = [&](int x, int y) {
    bridge.handle(mouse(SDL_MOUSEBUTTONDOWN, x, y), layout, window);
    bridge.handle(mouse(SDL_MOUSEBUTTONUP, x, y), layout, window);
    engine.step();
  };
  clickAt(150, 100);  // on both
  clickAt(50, 30);    // on the back one only
  clickAt(450, 220);  // on the front one only
  EXPECT_EQ(clicks.paths, (std::vector<std::string>{"Front", "Back", "Front"}));

  bridge.handle(mouse(SDL_MOUSEBUTTONDOWN, 300, 650), layout, window);
  engine.step();
  EXPECT_FLOAT_EQ(slider.value, 7.5f);
  bridge.handle(mouse(SDL_MOUSEMOTION, 100, 900), layout, window);  // off the slider, still held
  engine.step();
  EXPECT_FLOAT_EQ(slider.value, 2.5f);
  bridge.handle(mouse(SDL_MOUSEBUTTONUP, 100, 900), layout, window);
  engine.step();
  EXPECT_EQ(clicks.paths.size(), 3u);  // letting go of the slider clicks nothing
  engine.removeObserver(&clicks);
}

TEST(Input, FingersBecomeTouchesNumberedFromZeroAndReuseFreedNumbers) {
  arbook::registerAllClasses();
  platform::Engine engine;
  win::InputBridge bridge(engine);
  win::UiLayout none;
  const glm::ivec2 window(100, 200);
  // The x is 0.5 * 100 = 50. The y is 0.25 * 200 = 50 from the top, so 200 - 50 = 150 from the
  // bottom.
  bridge.handle(finger(SDL_FINGERDOWN, 71, 0.5f, 0.25f), none, window);
  bridge.handle(finger(SDL_FINGERDOWN, 93, 0.1f, 0.5f), none, window);
  engine.step();
  ASSERT_EQ(engine.input().touches.size(), 2u);
  EXPECT_EQ(engine.input().touches[0].id, 0);
  EXPECT_EQ(engine.input().touches[0].position, glm::vec2(50, 150));
  EXPECT_EQ(engine.input().touches[1].id, 1);
  bridge.handle(finger(SDL_FINGERUP, 71, 0.5f, 0.25f), none, window);
  // The lifted finger is delivered as ended in this step, before the new finger comes down and
  // takes over its number.
  engine.step();
  bridge.handle(finger(SDL_FINGERDOWN, 55, 0.9f, 0.9f), none, window);
  engine.step();
  // Finger 93 has sent nothing since its press, but is still down and so still counts.
  ASSERT_EQ(engine.input().touches.size(), 2u);
  EXPECT_EQ(engine.input().touches[1].id, 0);  // the freed number, after the touch still down
  EXPECT_EQ(engine.input().touches[1].phase, platform::TouchPhase::Began);
}

}  // namespace input
