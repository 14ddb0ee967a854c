/*
 * Turns the picture path a button names into a GL texture. A path's index in files_ is also its
 * index in pictures_, and the button keeps that index as its handle. A failed load takes a slot
 * too, with texture 0, which is why it is not tried or logged again. Textures are made in of() and
 * deleted by the destructor, so both need the GL context current.
 */
#include "platform/backends/window/ui_pictures.hpp"

#include <fmt/format.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/backends/window/gl.hpp"
#include "platform/core/confined_path.hpp"
#include "platform/core/object.hpp"

namespace platform::window {

UiPictures::~UiPictures() {
  for (const Picture& p : pictures_)
    if (p.texture) glDeleteTextures(1, &p.texture);
}

const UiPictures::Picture* UiPictures::of(Button& button, Log& log) {
  if (button.picture.empty()) return nullptr;
  if (button.pictureHandle < 0 || std::size_t(button.pictureHandle) >= pictures_.size()) {
    // First sight of this button: its picture is read, or found among those read.
    int handle = -1;
    for (std::size_t i = 0; i < files_.size(); ++i)
      if (files_[i] == button.picture) handle = int(i);
    if (handle < 0) {
      handle = int(files_.size());
      files_.push_back(button.picture);
      Picture p;
      const auto file = insideFolder(content_, button.picture);
      cv::Mat m;
      std::error_code ec;
      if (!file)
        log.error(fmt::format("object '{}': Button picture '{}' is not a file inside the content folder",
                              button.object().path(), button.picture));
      else if (!std::filesystem::is_regular_file(*file, ec))
        log.error(fmt::format("object '{}': Button picture '{}': file not found", button.object().path(),
                              button.picture));
      else if ((m = cv::imread(file->string(), cv::IMREAD_UNCHANGED)).empty() || m.depth() != CV_8U)
        log.error(fmt::format("object '{}': Button picture '{}' cannot be decoded", button.object().path(),
                              button.picture));
      // Tested again because a 16-bit image is logged above yet leaves m filled.
      if (!m.empty() && m.depth() == CV_8U) {
        cv::Mat rgba;
        const int code = m.channels() == 4 ? cv::COLOR_BGRA2RGBA : m.channels() == 3 ? cv::COLOR_BGR2RGBA
                                                                                      : cv::COLOR_GRAY2RGBA;
        cv::cvtColor(m, rgba, code);
        glGenTextures(1, &p.texture);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.cols, rgba.rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data);
        // Only level 0 is uploaded and GL's default minifying filter wants mipmaps, so without
        // this the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        p.size = {float(rgba.cols), float(rgba.rows)};
      }
      // Runs after a failure as well, keeping pictures_ in step with files_.
      pictures_.push_back(p);
    }
    button.pictureHandle = handle;
  }
  const Picture& p = pictures_[std::size_t(button.pictureHandle)];
  // The pointer goes into pictures_, so it holds only until another new file is loaded and the
  // vector may move.
  return p.texture ? &p : nullptr;
}

}  // namespace platform::window
