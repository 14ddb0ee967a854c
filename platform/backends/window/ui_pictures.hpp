#pragma once
// Pictures on buttons (a Button's `picture`): read once from the content
// folder into GL textures, drawn with the UI.
#include <filesystem>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/components/ui.hpp"
#include "platform/core/log.hpp"

namespace platform::window {

class UiPictures {
 public:
  struct Picture {
    unsigned texture = 0;  // GL texture name
    glm::vec2 size{1.0f};  // pixels
  };
  // Pictures are found relative to `contentFolder`. Needs a current GL context.
  explicit UiPictures(std::filesystem::path contentFolder) : content_(std::move(contentFolder)) {}
  ~UiPictures();
  UiPictures(const UiPictures&) = delete;
  UiPictures& operator=(const UiPictures&) = delete;

  // The picture of `button`, or null when it has none or it cannot be read.
  // The file is read at the button's first call (once per file) and its
  // handle kept in the button, so later calls look nothing up: a picture
  // changed later is not read again. One that cannot be read is logged
  // once, naming the object and the file, and the button shows its caption
  // alone.
  const Picture* of(Button& button, Log& log);

 private:
  std::filesystem::path content_;
  std::vector<std::string> files_;  // per handle
  std::vector<Picture> pictures_;   // per handle; texture 0 when it could not be read
};

}  // namespace platform::window
