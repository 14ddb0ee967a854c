#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context and
// Dear ImGui set up on it.
#include <opencv2/core.hpp>

#include <glm/vec2.hpp>
#include <stdexcept>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace platform::window {

// The window or its GL context cannot be made (no display, no OpenGL 3.3).
// The message is one line.
class WindowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowOptions {
  // 0 x 0: phone-shaped and fitted to the screen it opens on (fittedSize).
  int width = 0;
  int height = 0;
  bool fullscreen = false;
  bool hidden = false;  // benchmarks and tests that never look at it
  std::string title = "arbook";
};

// The default window for a screen of `usable` pixels (the display less its
// panels): phone-shaped (9:16, portrait), 540x960 where that fits, else as
// large as 90 % of the screen's height and width allow.
glm::ivec2 fittedSize(glm::ivec2 usable);

// Loads the UI's fonts into Dear ImGui's current context: its own as font 0
// (the overlay's), DejaVu Sans at 40 pixels as font 1 when the system has it.
void loadUiFonts();

class Window {
 public:
  // Throws WindowError.
  explicit Window(const WindowOptions& options);
  // Throws WindowError ("no display: ...") when no window could open here:
  // for a command to know before it sets up anything else.
  static void checkDisplay();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* handle() const { return window_; }
  // The size in pixels the GL draws into.
  glm::ivec2 size() const;
  void resize(int width, int height);
  bool fullscreen() const { return fullscreen_; }
  void swap();
  // The next of the window's events, in SDL's form (a browser's too), once
  // Dear ImGui has seen it; false when there is none.
  bool nextEvent(SDL_Event& event);
  // Dear ImGui's frame start for this window: its size, clock and pointer.
  void newUiFrame();
  // What the last frame drew, 8-bit BGR, top row first.
  cv::Mat readPixels() const;

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool fullscreen_ = false;
};

}  // namespace platform::window
