// The produce books' character in the window: one figure shared by every page
// of the book, drawn standing on the page found last, beside that page's item
// and about its size, with the page's speech bubble by its head, and moving
// with the page. Runs on a virtual X display.
#include <glm/glm.hpp>
#include <opencv2/core.hpp>

#include "platform/runtime/tracker.hpp"
#include "tests/window/window_fixture.hpp"

namespace windowtest {
namespace {

// A page held face-on and upright before the camera (as in BookDrawing).
const platform::Quat kFaceOn(0.70710678f, -0.70710678f, 0.0f, 0.0f);

struct Book {
  const char* scene;
  const char* page;    // its first page
  const char* item;    // that page's item
  const char* second;  // another page
};

class ProduceCharacter : public WindowFixture, public ::testing::WithParamInterface<Book> {
 protected:
  platform::ScriptedTracker& tracker() { return dynamic_cast<platform::ScriptedTracker&>(engine.tracker()); }
  // Where the point `at` of `object`'s own space is drawn.
  glm::vec2 pixelOf(const char* path, glm::vec3 at) {
    const platform::SceneObject* object = engine.find(path);
    EXPECT_NE(object, nullptr) << path;
    if (!object) return {};
    glm::vec2 pixel{-1000.0f};
    EXPECT_TRUE(frontend->view().project(glm::vec3(object->worldMatrix() * glm::vec4(at, 1.0f)), pixel)) << path;
    return pixel;
  }
  bool drawnAt(glm::vec2 pixel) {
    return share(picture(), around(pixel, 10), [](const cv::Vec3b& c) { return !backdrop(c); }) > 0.3;
  }
};

// The character's model (1 high in its own units) is drawn where the found
// page is, with everything else of the page hidden so that only the
// character can fill the spot; it stands inside the page's outline, apart
// from the item, about as high as the item, its bubble near its head; it
// follows the page when the page moves, goes to a page found later and back
// when that one is lost, and is gone with the page.
TEST_P(ProduceCharacter, StandsOnTheFoundPageBesideItsItem) {
  {
    const Book& book = GetParam();
    open(kBundledContent, book.scene);
    platform::PageAnchor& anchor = *platform::findPageAnchor(engine, book.page);
    tracker().pose(anchor, platform::Vec3(0.0f, -0.05f, 0.45f), kFaceOn);
    tracker().found(anchor);
    frames(90);  // the walk, the turn and the growth are over
    const std::string page = std::string("Pages/") + book.page;
    const std::string item = page + "/" + book.item + "/Look";
    const std::string talk = page + "/" + book.item + "Talk/Look";

    const glm::vec2 feet = pixelOf("Boy/Figure/Look", {0, 0, 0});
    const glm::vec2 head = pixelOf("Boy/Figure/Look", {0, 1, 0});
    const glm::vec2 middle = pixelOf("Boy/Figure/Look", {0, 0.5f, 0});
    const glm::vec2 itemMiddle = pixelOf(item.c_str(), {0, 0.5f, 0});
    const float height = glm::distance(feet, head);
    const float itemHeight = glm::distance(pixelOf(item.c_str(), {0, 0, 0}), pixelOf(item.c_str(), {0, 1, 0}));
    EXPECT_GT(height, 0.6f * itemHeight);
    EXPECT_LT(height, 1.5f * itemHeight);
    EXPECT_GT(glm::distance(middle, itemMiddle), 0.5f * itemHeight);
    EXPECT_LT(glm::distance(pixelOf(talk.c_str(), {0, 0.5f, 0}), head), height);
    // Inside the page's outline (its width is 1 in the anchor's units, its
    // pictures 3 by 4).
    const glm::vec2 left = pixelOf(page.c_str(), {-0.5f, 0, 0}), right = pixelOf(page.c_str(), {0.5f, 0, 0});
    EXPECT_GT(feet.x, std::min(left.x, right.x));
    EXPECT_LT(feet.x, std::max(left.x, right.x));

    for (const std::string& other : {std::string("Magic"), page + "/" + book.item, page + "/" + book.item + "Talk"})
      engine.find(other)->setActive(false);
    EXPECT_TRUE(drawnAt(middle));
    // Nothing else is drawn there: with the character hidden the spot is empty.
    engine.find("Boy")->setActive(false);
    EXPECT_FALSE(drawnAt(middle));
    engine.find("Boy")->setActive(true);

    // The page moves to the right and the character goes with it.
    tracker().pose(anchor, platform::Vec3(0.06f, -0.05f, 0.45f), kFaceOn);
    frames(1);
    const glm::vec2 moved = pixelOf("Boy/Figure/Look", {0, 0.5f, 0});
    EXPECT_GT(moved.x - middle.x, 40.0f);
    EXPECT_TRUE(drawnAt(moved));

    // A second page found takes the character; lost while the first is
    // still held, it gives the character back to the first.
    platform::PageAnchor& second = *platform::findPageAnchor(engine, book.second);
    tracker().pose(second, platform::Vec3(-0.08f, -0.05f, 0.5f), kFaceOn);
    tracker().found(second);
    frames(1);
    const auto standsOn = [&](const platform::PageAnchor& on) {
      const glm::vec3 want = on.object().worldMatrix() * glm::vec4(engine.find("Boy")->position(), 1.0f);
      const glm::vec3 got = engine.find("Boy/Figure")->position();
      return glm::distance(got, want) < 1e-4f;
    };
    EXPECT_TRUE(standsOn(second));
    tracker().lost(second);
    frames(1);
    // The lost page's hide switched the character off; shown again (as the
    // next page found does), it stands on the page still held.
    EXPECT_FALSE(engine.find("Boy")->activeSelf());
    engine.find("Boy")->setActive(true);
    frames(1);
    EXPECT_TRUE(standsOn(anchor));

    tracker().lost(anchor);
    frames(2);
    EXPECT_FALSE(drawnAt(moved));
  }
}

INSTANTIATE_TEST_SUITE_P(, ProduceCharacter,
                         ::testing::Values(Book{"Fruits", "BlackCurrant", "BlackCurrant", "Kiwi"},
                                           Book{"Veggies", "Artichoke", "Artichoke", "Onion"}),
                         [](const ::testing::TestParamInfo<Book>& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace windowtest
