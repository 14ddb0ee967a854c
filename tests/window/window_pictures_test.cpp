// Pictures on buttons: the book menu shows each book's cover on its button.
#include "window_fixture.hpp"

namespace windowtest {
namespace {

class ButtonPictures : public WindowFixture {
 protected:
  const platform::window::UiItem* labelled(const std::string& text) {
    for (const auto& i : frontend->layout().items())
      if (i.label && i.label->text == text) return &i;
    return nullptr;
  }
  // The share of a square at the left of a button, where its picture goes,
  // in the button's own face colour.
  static double face(const cv::Mat& p, const glm::vec4& r) {
    const cv::Rect left(int(r.x + r.w * 0.2f), int(r.y + r.w * 0.3f), int(r.w * 0.4f), int(r.w * 0.4f));
    return share(p, left, [](const cv::Vec3b& c) {
      return std::abs(c[2] - 58) < 12 && std::abs(c[1] - 120) < 12 && std::abs(c[0] - 216) < 12;
    });
  }
};

TEST_F(ButtonPictures, EveryBookButtonShowsItsCover) {
  open(kBundledContent, "Selection Scene", 360, 640);
  frames(2);
  const cv::Mat p = picture();
  for (const char* book : {"Animals", "Animals 3 to 6", "Alphabet", "Fruits", "Vegetables", "All models"}) {
    SCOPED_TRACE(book);
    const auto* item = labelled(book);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->button, nullptr);
    EXPECT_FALSE(item->button->picture.empty());
    EXPECT_LT(face(p, item->rect), 0.3);  // the cover covers the face there
  }
  const auto* back = labelled("Back");
  ASSERT_NE(back, nullptr);
  EXPECT_GT(face(p, back->rect), 0.9);  // a button without a picture: its face
  for (const auto& e : engine.log().entries()) EXPECT_NE(e.level, platform::LogLevel::Error) << e.message;
}

}  // namespace
}  // namespace windowtest
