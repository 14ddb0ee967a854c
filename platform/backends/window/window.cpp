#include "platform/backends/window/window.hpp"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <optional>

#include "platform/backends/window/gl.hpp"
#include "platform/core/library_chatter.hpp"

namespace platform::window {

glm::ivec2 fittedSize(glm::ivec2 usable) {
  constexpr int kWidth = 540, kHeight = 960;
  int h = std::min(kHeight, usable.y * 9 / 10);
  int w = h * kWidth / kHeight;
  if (w > usable.x * 9 / 10) {
    w = usable.x * 9 / 10;
    h = w * kHeight / kWidth;
  }
  return {std::max(w, 1), std::max(h, 1)};
}

namespace {

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

void Window::checkDisplay() {
  // Without a display SDL would fall back to drawing off screen; a window
  // nobody sees is an error here, unless a video driver is asked for by name.
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER"))
    throw WindowError("no display: DISPLAY is not set (on a machine without a screen run it under xvfb-run)");
  // An X display and no Wayland one: X11 only, so a display that cannot be
  // opened is reported as such rather than tried on other drivers.
  if (set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw WindowError(fmt::format("no display: cannot open display '{}' ({})",
                                  set("DISPLAY") ? std::getenv("DISPLAY") : "", SDL_GetError()));
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!set("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy")) {
    SDL_Quit();
    throw WindowError(fmt::format("no display: cannot open display '{}'", set("DISPLAY") ? std::getenv("DISPLAY") : ""));
  }
}

Window::Window(const WindowOptions& options) : fullscreen_(options.fullscreen) {
  checkDisplay();
  // The GL driver's loader (Mesa) says what it tries on standard error.
  std::optional<LibraryChatterGuard> quiet(std::in_place);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
  // The window opens centred on the first display. Full screen, it is made
  // at the display's size from the start, so the first frame (and its
  // screenshot) already covers the whole screen, with or without a window
  // manager to resize it.
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = options.width, height = options.height;
  SDL_Rect bounds{0, 0, 540, 960};
  if (options.fullscreen && SDL_GetDisplayBounds(0, &bounds) == 0) {
    x = bounds.x, y = bounds.y, width = bounds.w, height = bounds.h;
  } else if (width <= 0 || height <= 0) {
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) SDL_GetDisplayBounds(0, &bounds);
    const glm::ivec2 fitted = fittedSize({bounds.w, bounds.h});
    width = fitted.x, height = fitted.y;
  }
  // Four samples a pixel smooth the edges of the models (and of the
  // screenshots, read from the same buffer); a display without such a
  // visual gets a window without them.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
  window_ = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
  if (!window_) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window_ = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
  }
  if (!window_) {
    const std::string why = SDL_GetError();
    SDL_Quit();
    throw WindowError(fmt::format("cannot open a window: {}", why));
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_ || epoxy_gl_version() < 33) {
    const std::string why = context_ ? fmt::format("the driver offers OpenGL {}.{} only", epoxy_gl_version() / 10,
                                                   epoxy_gl_version() % 10)
                                     : SDL_GetError();
    if (context_) SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw WindowError(fmt::format("cannot make an OpenGL 3.3 core context: {}", why));
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(0);  // the frame loop paces itself
  quiet.reset();

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  loadUiFonts();
  // Round corners of fewer segments: a third of the triangles of the UI,
  // and no visible change at these sizes.
  ImGui::GetStyle().CircleTessellationMaxError = 1.0f;
  ImGui_ImplSDL2_InitForOpenGL(window_, context_);
  ImGui_ImplOpenGL3_Init(kImGuiGlslVersion);
}

Window::~Window() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

glm::ivec2 Window::size() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {w, h};
}

void Window::resize(int width, int height) {
  if (fullscreen_) return;
  SDL_SetWindowSize(window_, width, height);
  // Turned, it stays on its screen.
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

bool Window::nextEvent(SDL_Event& event) {
  if (!SDL_PollEvent(&event)) return false;
  ImGui_ImplSDL2_ProcessEvent(&event);
  return true;
}

void Window::newUiFrame() { ImGui_ImplSDL2_NewFrame(); }

cv::Mat Window::readPixels() const {
  const glm::ivec2 s = size();
  cv::Mat rgb(s.y, s.x, CV_8UC3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, s.x, s.y, GL_BGR, GL_UNSIGNED_BYTE, rgb.data);
  cv::Mat flipped;
  cv::flip(rgb, flipped, 0);
  return flipped;
}

}  // namespace platform::window
