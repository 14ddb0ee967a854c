// The bundled books' own pictures in the window: what the pages without an
// animal (the cover and the instructions) show, and the loading card on the
// way home. Runs on a virtual X display.
#include <glm/glm.hpp>
#include <opencv2/core.hpp>

#include "platform/components/camera.hpp"
#include "platform/runtime/tracker.hpp"
#include "tests/window/window_fixture.hpp"

namespace windowtest {
namespace {

// A page held face-on and upright before the camera (as in BookDrawing).
const platform::Quat kFaceOn(0.70710678f, -0.70710678f, 0.0f, 0.0f);

class BookContent : public WindowFixture {
 protected:
  platform::ScriptedTracker& tracker() { return dynamic_cast<platform::ScriptedTracker&>(engine.tracker()); }
  const platform::window::UiItem* itemOf(const char* path) {
    for (const auto& i : frontend->layout().items())
      if (i.object == engine.find(path) && !i.shade) return &i;
    return nullptr;
  }
  static double brightness(const cv::Mat& p, const glm::vec4& r) {
    const cv::Rect box(int(r.x + 4), int(r.y + 4), int(r.z - 8), int(r.w - 8));
    const cv::Scalar m = cv::mean(p(box & cv::Rect(0, 0, p.cols, p.rows)));
    return (m[0] + m[1] + m[2]) / 3;
  }
};

// Each figure of the cover and the instructions page stands on the page where
// it is placed: the middle of its model (1 high in its own units) is drawn,
// and nothing is once the page is lost. The figures are apart, so one large
// model drawn in the middle would not pass for all of them.
TEST_F(BookContent, EveryFigureOfTheCoverAndTheInstructionsStandsOnThePage) {
  open(kBundledContent, "Age3to6");
  for (const char* page : {"kidscover", "Instructions"}) {
    SCOPED_TRACE(page);
    platform::PageAnchor& anchor = *platform::findPageAnchor(engine, page);
    tracker().found(anchor);
    tracker().pose(anchor, platform::Vec3(0.0f, -0.05f, 0.45f), kFaceOn);
    frames(1);
    const platform::SceneObject& content = *anchor.object().children().front();
    std::vector<glm::vec2> middles;
    for (const platform::SceneObject* figure : content.children()) {
      const auto* view = figure->getComponent<platform::MeshView>();
      if (!view || view->mesh.empty()) continue;
      SCOPED_TRACE(figure->name());
      const glm::vec4 middle = figure->worldMatrix() * glm::vec4(0.0f, 0.5f, 0.0f, 1.0f);
      glm::vec2 pixel;
      ASSERT_TRUE(frontend->view().project(glm::vec3(middle), pixel));
      // A picture's middle may fall between its parts (a lying lion's back
      // and head): most of the box, not all of it.
      EXPECT_GT(share(picture(), around(pixel, 16), [](const cv::Vec3b& c) { return !backdrop(c); }), 0.3);
      for (const glm::vec2& other : middles) EXPECT_GT(glm::distance(pixel, other), 40.0f);
      middles.push_back(pixel);
    }
    EXPECT_GE(middles.size(), 2u);
    tracker().lost(anchor);
    frames(2);
    const cv::Mat after = picture();
    for (const glm::vec2& pixel : middles) EXPECT_EQ(share(after, around(pixel, 16), backdrop), 1.0);
  }
}

// The "Loading..." card that the home button shows dims the scene behind it
// (its home button) and stands out bright itself: in a book (the generated
// books share it) and in the written fixtures demo. The button switches the
// scene at once, so the card is shown here by hand.
TEST_F(BookContent, TheLoadingCardDimsTheSceneBehindIt) {
  for (const char* scene : {"Fruits", "AllinOne"}) {
    SCOPED_TRACE(scene);
    TearDown();
    open(kBundledContent, scene, 360, 640);
    frames(1);
    const cv::Mat before = picture();
    const auto* home = itemOf("Navigation/HomeButton");
    ASSERT_NE(home, nullptr);
    const glm::vec4 back = home->rect;
    engine.find("Navigation/Loading")->setActive(true);
    const cv::Mat during = picture();
    EXPECT_LT(brightness(during, back), 0.5 * brightness(before, back));
    const auto* card = itemOf("Navigation/Loading");
    ASSERT_NE(card, nullptr);
    EXPECT_GT(brightness(during, card->rect), 180);
  }
}

// A found animal page shows its model, caption, card and buttons, and none
// of the controls lies over the page's printed name (the band across the
// page's foot) or over the model, in the default window and a small phone's:
// the model's middle is drawn, and no button or card covers a point of the
// band or the model.
TEST_F(BookContent, AnAnimalsCardLeavesItsPagesNameAndModelInSight) {
  for (glm::ivec2 size : {glm::ivec2(540, 960), glm::ivec2(360, 640)}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    TearDown();
    open(kBundledContent, "Leafwise", size.x, size.y);
    platform::PageAnchor& anchor = *platform::findPageAnchor(engine, "africanelephant");
    tracker().found(anchor);
    for (int i = 0; i < 60; ++i) {  // a pose each frame, as a camera gives: the smoothed pose settles
      tracker().pose(anchor, platform::Vec3(0.0f, -0.05f, 0.45f), kFaceOn);
      frames(1);
    }
    ASSERT_TRUE(engine.find("Canvas/Cards/AfricanElephantUI")->activeSelf());
    const cv::Mat p = picture();
    // Page units: 1 across the page's width, +z towards its top; the page
    // is 4/3 as tall as wide, its name printed in its lowest fifth.
    std::vector<glm::vec2> keep;
    for (float x : {-0.35f, 0.0f, 0.35f})
      for (float z : {-0.6f, -0.5f}) {
        glm::vec2 pixel;
        ASSERT_TRUE(frontend->view().project(
            glm::vec3(anchor.object().worldMatrix() * glm::vec4(x, 0.0f, z, 1.0f)), pixel));
        keep.push_back(pixel);
      }
    // The model's own frame (its Look: 1 high, leaning back like a pop-up),
    // so that the point is the middle of the model as drawn.
    const platform::SceneObject& model = *engine.find("Pages/africanelephant/AfricanElephant/Look");
    glm::vec2 middle;
    ASSERT_TRUE(frontend->view().project(glm::vec3(model.worldMatrix() * glm::vec4(0.0f, 0.5f, 0.0f, 1.0f)), middle));
    EXPECT_GT(share(p, around(middle, 12), [](const cv::Vec3b& c) { return !backdrop(c); }), 0.5);
    keep.push_back(middle);
    int controls = 0;
    for (const auto& item : frontend->layout().items()) {
      if (!item.button && !(item.label && item.rect.w > 0.0f && item.label->size.x > 0.0f)) continue;
      ++controls;
      for (const glm::vec2& k : keep) {
        EXPECT_GE(k.y, 0.0f);
        EXPECT_LT(k.y, static_cast<float>(size.y));
        EXPECT_FALSE(item.contains(k)) << item.object->path() << " covers " << k.x << ", " << k.y;
      }
    }
    EXPECT_GE(controls, 4);  // home, the card, reset and sound
  }
}

}  // namespace
}  // namespace windowtest
