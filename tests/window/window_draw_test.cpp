// What the window draws: models on found pages, the loading bar, and
// clicks that change the picture. Runs on a virtual X display.
#include <SDL.h>

#include <opencv2/imgproc.hpp>

#include "platform/components/ui.hpp"
#include "platform/runtime/tracker.hpp"
#include "tests/window/window_fixture.hpp"

namespace windowtest {
namespace {

using platform::Vec3;

class PageDrawing : public WindowFixture {
 protected:
  void SetUp() override { open(kTestContent, "Page"); }
  platform::ScriptedTracker& tracker() { return dynamic_cast<platform::ScriptedTracker&>(engine.tracker()); }
  glm::vec2 onScreen(const char* path) {
    glm::vec2 pixel;
    EXPECT_TRUE(frontend->view().project(engine.find(path)->position(), pixel)) << path;
    return pixel;
  }
};

TEST_F(PageDrawing, FoundPageShowsItsModelWhereThePageProjectsAndLostPageShowsNothing) {
  auto& anchor = *platform::findPageAnchor(engine, "cat");
  auto red = [](const cv::Vec3b& c) { return c[2] > 120 && c[2] > 2 * c[1] && c[2] > 2 * c[0]; };
  // Off centre, so a model drawn in the middle of the window regardless would fail.
  tracker().pose(anchor, Vec3(0.12f, -0.08f, 0.8f), platform::quatFromEuler(Vec3(20, 30, 0)));
  tracker().found(anchor);
  frames(2);
  cv::Mat shown = picture();
  const glm::vec2 cat = onScreen("Pages/cat/Cat");
  EXPECT_GT(cat.x, 300.0f);  // right of centre, below it
  EXPECT_GT(cat.y, 520.0f);
  EXPECT_GT(share(shown, around(cat, 12), red), 0.9);
  // The light falls unevenly: the box is not one flat colour.
  EXPECT_LT(share(shown, cv::Rect(0, 0, shown.cols, shown.rows), red), 0.2);
  EXPECT_EQ(share(shown, around({cat.x - 200, cat.y}, 12), red), 0.0);

  tracker().lost(anchor);
  frames(1);
  cv::Mat gone = picture();
  EXPECT_EQ(share(gone, around(cat, 40), backdrop), 1.0);
}

// The model under a page is drawn by the anchor's hide mode: before the page
// is first found, while it is tracked, and once it is lost.
TEST_F(PageDrawing, EachHideModeDrawsThePagesModelWhenItSays) {
  struct Mode {
    platform::HideMode hide;
    bool before, whileFound, afterLost;
  };
  auto red = [](const cv::Vec3b& c) { return c[2] > 120 && c[2] > 2 * c[1] && c[2] > 2 * c[0]; };
  for (const Mode m : {Mode{platform::HideMode::Always, false, true, false},
                       Mode{platform::HideMode::UntilFound, false, true, true},
                       Mode{platform::HideMode::Never, true, true, true}}) {
    SCOPED_TRACE(static_cast<int>(m.hide));
    engine.openScene("Page");  // a fresh anchor, never found
    auto& anchor = *platform::findPageAnchor(engine, "cat");
    anchor.hide = m.hide;
    tracker().pose(anchor, Vec3(0.0f, 0.0f, 0.8f), platform::Quat(1, 0, 0, 0));
    frames(2);
    const auto drawn = [&] { return share(picture(), around(onScreen("Pages/cat/Cat"), 12), red) > 0.9; };
    EXPECT_EQ(drawn(), m.before);
    tracker().found(anchor);
    frames(2);
    EXPECT_EQ(drawn(), m.whileFound);
    tracker().lost(anchor);
    frames(2);
    EXPECT_EQ(drawn(), m.afterLost);
  }
}

// The back faces of the shapes are left out: a shape wound the wrong way
// shows its inside, lit from the far side, so its lower right outshines its
// upper left by far (the light comes from above left of the camera; seen
// from outside, the upper left is about as bright or brighter).
TEST_F(PageDrawing, EveryShapeShowsItsOutsideLitFromTheUpperLeft) {
  auto& anchor = *platform::findPageAnchor(engine, "cat");
  tracker().pose(anchor, Vec3(0.0f, 0.0f, 0.45f), platform::Quat(1, 0, 0, 0));
  tracker().found(anchor);
  frames(2);
  platform::SceneObject& cat = *engine.find("Pages/cat/Cat");
  auto& view = *cat.getComponent<platform::MeshView>();
  view.mesh.clear();
  const platform::Vec3 turned(-25, 35, 0);  // the top and one side face the camera too
  cat.setLocalRotation(platform::quatFromEuler(turned));
  for (auto shape : {platform::MeshShape::Box, platform::MeshShape::Sphere, platform::MeshShape::Cylinder,
                     platform::MeshShape::Cone}) {
    view.shape = shape;
    view.drawHandle = -1;
    const cv::Mat p = picture();
    cv::Mat gray, shown(p.size(), CV_8U);
    cv::cvtColor(p, gray, cv::COLOR_BGR2GRAY);
    // The shape's bounding box on the screen, then the mean brightness of
    // its upper left and lower right quarters.
    for (int y = 0; y < p.rows; ++y)
      for (int x = 0; x < p.cols; ++x) shown.at<unsigned char>(y, x) = backdrop(p.at<cv::Vec3b>(y, x)) ? 0 : 255;
    const cv::Rect box = cv::boundingRect(shown);
    ASSERT_GT(box.area(), 400) << static_cast<int>(shape);
    const cv::Rect upperLeft(box.x, box.y, box.width / 2, box.height / 2);
    const cv::Rect lowerRight(box.x + box.width / 2, box.y + box.height / 2, box.width / 2, box.height / 2);
    auto mean = [&](const cv::Rect& r) { return cv::mean(gray(r), shown(r))[0]; };
    EXPECT_GT(mean(upperLeft), mean(lowerRight) - 10.0) << "shape " << static_cast<int>(shape);
  }
}

// A caption goes under what its object and the object's children draw, so
// it never hides the model it names.
TEST_F(PageDrawing, CaptionSitsUnderTheModelItNames) {
  auto& anchor = *platform::findPageAnchor(engine, "cat");
  tracker().pose(anchor, Vec3(0.0f, 0.0f, 0.5f), platform::quatFromEuler(Vec3(-50, 0, 0)));
  tracker().found(anchor);
  engine.find("Pages/cat/Cat")->getComponent<platform::MeshView>()->label = "Cat";
  frames(2);
  const cv::Mat p = picture();
  ASSERT_EQ(frontend->renderer().captions().size(), 1u);
  const glm::vec2 caption = frontend->renderer().captions()[0].pixel;
  // Red, however dark its side is lit; the caption is black and white.
  auto red = [](const cv::Vec3b& c) { return c[2] > c[1] + 30 && c[2] > c[0] + 30; };
  int lowest = -1;
  for (int y = 0; y < p.rows; ++y)
    if (share(p, cv::Rect(0, y, p.cols, 1), red) > 0.0) lowest = y;
  ASSERT_GT(lowest, 0);
  EXPECT_GE(caption.y, static_cast<float>(lowest) - 1.0f);
  EXPECT_LT(caption.y, static_cast<float>(lowest) + 40.0f);  // and just under it
}

TEST_F(PageDrawing, GltfModelIsDrawnInItsColour) {
  auto& anchor = *platform::findPageAnchor(engine, "cat");
  tracker().pose(anchor, Vec3(0.0f, 0.0f, 0.6f), platform::Quat(1, 0, 0, 0));
  tracker().found(anchor);
  engine.find("Pages/cat/Cat")->setActive(false);
  engine.find("Pages/cat/Model")->setActive(true);
  frames(1);
  cv::Mat p = picture();
  // The triangle stands on the page point: its lower middle is green.
  glm::vec2 base = onScreen("Pages/cat/Model");
  auto green = [](const cv::Vec3b& c) { return c[1] > 100 && c[1] > 2 * c[2]; };
  EXPECT_GT(share(p, cv::Rect(static_cast<int>(base.x) - 6, static_cast<int>(base.y) - 20, 12, 12), green), 0.9);
  EXPECT_EQ(share(p, cv::Rect(static_cast<int>(base.x) - 6, static_cast<int>(base.y) + 8, 12, 12), green), 0.0);
}

// An animal's info card is drawn where the layout puts it, in both
// orientations: a light card with the animal's name in dark letters, and
// nothing of it once it is hidden.
TEST_F(PageDrawing, GltfModelIsDrawnWithItsTexture) {
  auto& anchor = *platform::findPageAnchor(engine, "cat");
  tracker().pose(anchor, Vec3(0.0f, 0.0f, 0.6f), platform::Quat(1, 0, 0, 0));
  tracker().found(anchor);
  engine.find("Pages/cat/Cat")->setActive(false);
  platform::SceneObject& model = *engine.find("Pages/cat/Model");
  model.setActive(true);
  auto& view = *model.getComponent<platform::MeshView>();
  view.mesh = "models/textured.gltf";
  view.color = Vec3(1.0f);
  view.drawHandle = -1;
  frames(1);
  cv::Mat p = picture();
  // The quad stands on the page point; its picture is red on the left
  // quarter, blue on the right (the texture repeats at its edges, so they
  // blend: its middle and rims are purple).
  auto at = [&](float x, float y) {
    glm::vec2 pixel;
    EXPECT_TRUE(frontend->view().project(glm::vec3(model.worldMatrix() * glm::vec4(x, y, 0.0f, 1.0f)), pixel));
    return pixel;
  };
  auto red = [](const cv::Vec3b& c) { return c[2] > 120 && c[2] > 3 * c[0]; };
  auto blue = [](const cv::Vec3b& c) { return c[0] > 120 && c[0] > 3 * c[2]; };
  EXPECT_GT(share(p, around(at(-0.25f, 0.5f), 4), red), 0.9);
  EXPECT_GT(share(p, around(at(0.25f, 0.5f), 4), blue), 0.9);
  EXPECT_EQ(share(p, around(at(0.0f, 0.5f), 4), red), 0.0);
}

class CardDrawing : public WindowFixture {
 protected:
  void check(int width, int height) {
    open(kBundledContent, "Leafwise", width, height);
    platform::SceneObject& card = *engine.find("Canvas/Cards/AfricanElephantUI");
    card.setActive(true);
    frames(1);
    cv::Mat shown = picture();
    const platform::window::UiItem* item = nullptr;
    for (const auto& i : frontend->layout().items())
      if (i.object == &card) item = &i;
    ASSERT_NE(item, nullptr);
    const cv::Rect r(static_cast<int>(item->rect.x), static_cast<int>(item->rect.y), static_cast<int>(item->rect.z),
                     static_cast<int>(item->rect.w));
    auto light = [](const cv::Vec3b& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
    auto dark = [](const cv::Vec3b& c) { return c[0] < 100 && c[1] < 100 && c[2] < 100; };
    const cv::Rect middle(r.x + r.width / 4, r.y + r.height / 4, r.width / 2, r.height / 2);
    EXPECT_GT(share(shown, middle, light), 0.5);
    EXPECT_GT(share(shown, middle, dark), 0.02);  // the letters
    EXPECT_EQ(share(shown, cv::Rect(r.x, r.y - 20, r.width, 12), light), 0.0);
    card.setActive(false);
    frames(1);
    EXPECT_EQ(share(picture(), middle, light), 0.0);
  }
};

TEST_F(CardDrawing, InfoCardIsDrawnAtItsPlaceWithItsTextInPortrait) { check(540, 960); }
TEST_F(CardDrawing, InfoCardIsDrawnAtItsPlaceWithItsTextInLandscape) { check(960, 540); }

class MenuDrawing : public WindowFixture {
 protected:
  void SetUp() override {
    open(kBundledContent, "Selection Scene");
    engine.setLoadPace(3);
  }
  const platform::window::UiItem* item(const std::string& text) {
    for (const auto& i : frontend->layout().items())
      if (i.label && i.label->text == text) return &i;
    return nullptr;
  }
  const platform::window::UiItem* bar() {
    for (const auto& i : frontend->layout().items())
      if (i.fill) return &i;
    return nullptr;
  }
  void leftClick(glm::vec2 at) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = static_cast<int>(at.x);
      e.button.y = static_cast<int>(at.y);
      e.button.windowID = SDL_GetWindowID(window->handle());
      SDL_PushEvent(&e);
    }
  }
  // The filled share of the bar, from the pixels along its middle row.
  static double filled(const cv::Mat& p, const glm::vec4& r) {
    auto green = [](const cv::Vec3b& c) { return c[1] > 150 && c[2] < 150; };
    return share(p, cv::Rect(static_cast<int>(r.x), static_cast<int>(r.y + r.w / 2), static_cast<int>(r.z), 1),
                 green);
  }
};

TEST_F(MenuDrawing, ClickingABookShowsTheLoadingBarFilledAsFarAsTheLoadHasGone) {
  settle();
  picture();
  ASSERT_EQ(bar(), nullptr);
  const auto* fruits = item("Fruits");
  ASSERT_NE(fruits, nullptr);
  const glm::vec4 r = fruits->rect;
  leftClick({r.x + r.z / 2, r.y + r.w / 2});
  // The click is taken when the next frame starts and the load begins a
  // frame later: each state is waited for, however the frames and the
  // display's own events fall on a loaded machine.
  auto* screen = engine.find("Menu/LoadingScreen");
  ASSERT_TRUE(framesUntil([&] { return screen->activeSelf(); }));

  auto* fill = engine.find("Menu/LoadingScreen/Bar")->getComponent<platform::FillImage>();
  double seen[2];
  float from = 0.1f;
  for (double& s : seen) {
    ASSERT_TRUE(framesUntil([&] { return fill->fill >= from; })) << from;
    cv::Mat p = picture();
    ASSERT_NE(bar(), nullptr);
    s = filled(p, bar()->rect);
    EXPECT_NEAR(s, fill->fill, 0.03);
    from = fill->fill + 0.1f;
  }
  EXPECT_GT(seen[1], seen[0] + 0.05);  // it moved on
  EXPECT_LT(seen[1], 0.95);
}

TEST_F(MenuDrawing, ClickOutsideEveryButtonChangesNothing) {
  frames(1);
  picture();
  leftClick({5, 5});
  frames(3);
  EXPECT_FALSE(engine.find("Menu/LoadingScreen")->activeSelf());
}

TEST_F(MenuDrawing, F1ShowsTheDeveloperOverlayAndHidesItAgain) {
  auto pressF1 = [&] {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F1;
    e.key.keysym.scancode = SDL_SCANCODE_F1;
    e.key.windowID = SDL_GetWindowID(window->handle());
    SDL_PushEvent(&e);
    frames(2);
  };
  // The scene tree's window opens at the top left, where the menu has none
  // of its buttons.
  const cv::Rect corner(10, 10, 60, 60);
  frames(1);
  EXPECT_EQ(share(picture(), corner, backdrop), 1.0);
  pressF1();
  EXPECT_TRUE(frontend->overlay().visible);
  EXPECT_LT(share(picture(), corner, backdrop), 0.5);
  pressF1();
  EXPECT_EQ(share(picture(), corner, backdrop), 1.0);
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// A page held face-on and upright before the camera: the page's +y (out of
// the page) turned to -z, its +z (up the page) to +y.
const platform::Quat kFaceOn(0.70710678f, -0.70710678f, 0.0f, 0.0f);

// The bundled books: each page's model stands on its page where the page
// projects, leaning back from it, and goes with the page.
class BookDrawing : public WindowFixture {
 protected:
  platform::ScriptedTracker& tracker() { return dynamic_cast<platform::ScriptedTracker&>(engine.tracker()); }

  // Every page anchor of the open scene with a model under it.
  std::vector<platform::PageAnchor*> modelPages() {
    std::vector<platform::PageAnchor*> out;
    std::vector<platform::SceneObject*> stack(engine.roots().begin(), engine.roots().end());
    while (!stack.empty()) {
      platform::SceneObject* o = stack.back();
      stack.pop_back();
      if (auto* a = o->getComponent<platform::PageAnchor>(); a && a->page != "kidscover" && a->page != "Instructions")
        out.push_back(a);
      stack.insert(stack.end(), o->children().begin(), o->children().end());
    }
    return out;
  }

  // Finds `anchor`'s page face-on before the camera, off centre, and checks
  // that its model is drawn about the middle of its height, near the page's
  // middle, and is gone with the page. `poses`: frames given the same pose, enough for an anchor that
  // smooths its poses to all but settle on it.
  void check(platform::PageAnchor& anchor, int poses) {
    SCOPED_TRACE(anchor.page);
    tracker().found(anchor);
    for (int i = 0; i < poses; ++i) {
      tracker().pose(anchor, Vec3(0.04f, -0.09f, 0.45f), kFaceOn);
      frames(1);
    }
    glm::vec2 page, model;
    ASSERT_TRUE(frontend->view().project(anchor.object().position(), page));
    EXPECT_GT(page.x, 300.0f);  // right of centre and below it
    EXPECT_GT(page.y, 500.0f);
    // The middle of the model (1 high in its own units, under "Look"), where
    // the page's content places it.
    const platform::SceneObject* look = nullptr;
    for (const platform::SceneObject* content : anchor.object().children())
      if ((look = content->child("Look"))) break;
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(frontend->view().project(glm::vec3(look->worldMatrix() * glm::vec4(0.0f, 0.5f, 0.0f, 1.0f)), model));
    EXPECT_LT(glm::distance(page, model), 150.0f);  // on its page
    EXPECT_GT(share(picture(), around(model, 30), [](const cv::Vec3b& c) { return !backdrop(c); }), 0.15);
    tracker().lost(anchor);
    frames(2);
    EXPECT_EQ(share(picture(), around(model, 30), backdrop), 1.0);
  }
};

// Every page of the ages 3-to-6 book (the first edition's animals but the
// Komodo dragon, on anchors that take a pose at once, so each page costs a
// frame or two).
TEST_F(BookDrawing, EveryPageOfTheAnimalsBookShowsItsModelOnThePage) {
  open(kBundledContent, "Age3to6");
  const auto pages = modelPages();
  ASSERT_EQ(pages.size(), 58u);
  for (platform::PageAnchor* a : pages) check(*a, 1);
}

// A page of every other book; the first edition's anchors smooth their poses.
TEST_F(BookDrawing, APageOfEveryOtherBookShowsItsModelOnThePage) {
  for (const char* scene : {"Leafwise", "AlphabetLeafwise", "Fruits", "Veggies"}) {
    SCOPED_TRACE(scene);
    TearDown();
    open(kBundledContent, scene);
    const auto pages = modelPages();
    ASSERT_GT(pages.size(), 20u);
    check(*pages[pages.size() / 2], 25);
  }
}

}  // namespace
}  // namespace windowtest
