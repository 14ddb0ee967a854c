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

}  // namespace
}  // namespace windowtest
