// Dialogs and the loading card over the menus: a shade dims what lies behind
// them, and the pointer cannot press a button behind a dialog until the
// dialog is closed.
#include <SDL.h>

#include "window_fixture.hpp"

namespace windowtest {
namespace {

class MenuShade : public WindowFixture {
 protected:
  const platform::window::UiItem* labelled(const std::string& text) {
    for (const auto& i : frontend->layout().items())
      if (i.label && i.label->text == text) return &i;
    return nullptr;
  }
  // A left click at the middle of the item labelled `text`, as the desktop sends it.
  void clickOn(const std::string& text) {
    picture();  // lays the controls out as they are now
    const auto* item = labelled(text);
    ASSERT_NE(item, nullptr) << text;
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = static_cast<int>(item->rect.x + item->rect.z / 2);
      e.button.y = static_cast<int>(item->rect.y + item->rect.w / 2);
      e.button.windowID = SDL_GetWindowID(window->handle());
      SDL_PushEvent(&e);
    }
    frames(3);  // the click is taken when the next frame starts
  }
  static double brightness(const cv::Mat& p, const glm::vec4& r) {
    const cv::Rect box(int(r.x + 4), int(r.y + 4), int(r.z - 8), int(r.w - 8));
    const cv::Scalar m = cv::mean(p(box & cv::Rect(0, 0, p.cols, p.rows)));
    return (m[0] + m[1] + m[2]) / 3;
  }
};

TEST_F(MenuShade, TheEditionWarningMustBeClosedBeforeOpenCanBePressed) {
  open(kBundledContent, "Animals Books Selection", 360, 640);
  settle();
  clickOn("Read along");
  clickOn("First edition");
  ASSERT_TRUE(engine.find("Editions/Warning")->activeSelf());
  ASSERT_TRUE(engine.find("Editions/Blocker")->activeSelf());

  clickOn("Open the first edition");  // behind the warning: nothing happens
  EXPECT_EQ(engine.sceneName(), "Animals Books Selection");
  EXPECT_TRUE(engine.find("Editions/Warning")->activeSelf());

  clickOn("OK");
  EXPECT_FALSE(engine.find("Editions/Warning")->activeSelf());
  EXPECT_FALSE(engine.find("Editions/Blocker")->activeSelf());
  clickOn("Open the first edition");
  EXPECT_EQ(engine.sceneName(), "Leafwise");
}

TEST_F(MenuShade, TheLoadingCardDimsTheMenuBehindIt) {
  open(kBundledContent, "Selection Scene", 360, 640);
  engine.setLoadPace(1);  // the load stays under way while the pictures are taken
  frames(2);
  cv::Mat before = picture();
  const glm::vec4 back = labelled("Animals")->rect;  // the top of the menu, clear of the card
  const double lit = brightness(before, back);

  engine.find("Menu/GeneralList/Fruits")->getComponent<platform::Button>()->click();
  frames(3);
  ASSERT_TRUE(engine.find("Menu/LoadingScreen")->activeSelf());
  const cv::Mat during = picture();
  EXPECT_LT(brightness(during, back), 0.5 * lit);  // the menu is dimmed
  const auto* card = labelled(engine.find("Menu/LoadingScreen/Progress")->getComponent<platform::TextLabel>()->text);
  ASSERT_NE(card, nullptr);
  EXPECT_GT(brightness(during, card->rect), 180);  // the card is not
}

// The intro shows one title at a time: the logo, then the line under it,
// then the start screen's title above its Start button. Of what the veils
// leave in sight, no two texts overlap, each lies inside the window, and the
// title's card is drawn bright.
TEST_F(MenuShade, TheIntroShowsOneTitleAtATime) {
  open(kBundledContent, "Intro", 540, 960);
  engine.setFixedStep(0.2f);  // the intro's waits are game time: fewer frames to draw
  struct Moment {
    double seconds;
    std::vector<std::string> shown;  // the texts in sight, in scene order
  };
  const Moment moments[] = {{1.0, {"Leafwise Books"}}, {5.6, {"Books that come alive"}},
                            {6.8, {"Leafwise Books", "Start"}}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.seconds);
    ASSERT_TRUE(framesUntil([&] { return engine.time() >= m.seconds; }));
    const cv::Mat p = picture();
    const auto& items = frontend->layout().items();
    std::size_t from = 0;  // past the last veil
    for (std::size_t k = 0; k < items.size(); ++k)
      if (items[k].shade) from = k + 1;
    std::vector<std::string> texts;
    std::vector<glm::vec4> rects;
    for (std::size_t k = from; k < items.size(); ++k) {
      if (!items[k].label || items[k].label->text.empty()) continue;
      const glm::vec4 r = items[k].rect;
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.z <= p.cols && r.y + r.w <= p.rows) << items[k].label->text;
      for (const glm::vec4& o : rects)
        EXPECT_FALSE(r.x < o.x + o.z && o.x < r.x + r.z && r.y < o.y + o.w && o.y < r.y + r.w)
            << items[k].label->text << " overlaps another text";
      texts.push_back(items[k].label->text);
      rects.push_back(r);
    }
    EXPECT_EQ(texts, m.shown);
    ASSERT_FALSE(rects.empty());
    EXPECT_GT(brightness(p, rects.front()), 180);  // the card, not veiled
  }
}

}  // namespace
}  // namespace windowtest
