// The window in a browser page: the page's canvas (id "canvas") with a
// WebGL2 context (OpenGL ES 3.0) and Dear ImGui on it, through Emscripten's
// html5.h. The canvas fills the page as its style says; it is drawn at the
// device's pixel ratio and follows the page's size and orientation.
//
// The page's pointer, touch, key and focus events become SDL's event form
// (Emscripten's own SDL headers; nothing of SDL is linked), so the input
// bridge maps them exactly as it maps the desktop window's: every finger is
// a touch, and the first finger down also drives the pointer as SDL's touch
// mouse does, so that a tap presses a button. Events are queued as the
// browser delivers them, between frames, and taken at the next frame.
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <fmt/format.h>
#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/backends/window/gl.hpp"
#include "platform/backends/window/window.hpp"

namespace platform::window {

namespace {

constexpr const char* kCanvas = "#canvas";

// What the page's callbacks leave for the window (one window per page).
struct PageState {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  std::vector<SDL_Event> events;  // queued since the last frame
  std::size_t taken = 0;          // how many of them the frame has taken
  glm::ivec2 size{1, 1};          // the canvas's drawing buffer, in device pixels
  glm::dvec2 css{1.0, 1.0};       // the canvas's size on the page, in CSS pixels
  double ratio = 1.0;             // device pixels per CSS pixel
  bool resized = true;            // the page's size or orientation changed
  double lastFrame = 0.0;         // milliseconds, for Dear ImGui's clock
  long primaryFinger = -1;        // the touch that also drives the pointer
  glm::vec2 mouse{-FLT_MAX, -FLT_MAX};
  bool mouseDown[3] = {};
};

PageState& state(void* p) { return *static_cast<PageState*>(p); }

SDL_Event blank(Uint32 type) {
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = type;
  return e;
}

// A CSS position on the canvas in device pixels.
glm::vec2 devicePixels(const PageState& page, long x, long y) {
  return {static_cast<float>(static_cast<double>(x) * page.ratio),
          static_cast<float>(static_cast<double>(y) * page.ratio)};
}

void queuePointer(PageState& page, Uint32 type, Uint32 which, int button, glm::vec2 at) {
  SDL_Event e = blank(type);
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = static_cast<Sint32>(std::lround(at.x));
    e.motion.y = static_cast<Sint32>(std::lround(at.y));
  } else {
    e.button.which = which;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Sint32>(std::lround(at.x));
    e.button.y = static_cast<Sint32>(std::lround(at.y));
  }
  page.events.push_back(e);
  page.mouse = at;
  if (type != SDL_MOUSEMOTION && button >= 1 && button <= 3) page.mouseDown[button - 1] = type == SDL_MOUSEBUTTONDOWN;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* m, void* data) {
  PageState& page = state(data);
  const glm::vec2 at = devicePixels(page, m->targetX, m->targetY);
  // The page's buttons 0, 1, 2 are left, middle, right.
  const int button = m->button == 0 ? SDL_BUTTON_LEFT : m->button == 1 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_RIGHT;
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN: queuePointer(page, SDL_MOUSEBUTTONDOWN, 0, button, at); break;
    case EMSCRIPTEN_EVENT_MOUSEUP: queuePointer(page, SDL_MOUSEBUTTONUP, 0, button, at); break;
    default: queuePointer(page, SDL_MOUSEMOTION, 0, 0, at); break;
  }
  return EM_TRUE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* t, void* data) {
  PageState& page = state(data);
  const Uint32 kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? SDL_FINGERDOWN
                      : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? SDL_FINGERMOTION
                                                           : SDL_FINGERUP;
  for (int i = 0; i < t->numTouches; ++i) {
    const EmscriptenTouchPoint& p = t->touches[i];
    if (!p.isChanged) continue;
    SDL_Event e = blank(kind);
    e.tfinger.fingerId = static_cast<SDL_FingerID>(p.identifier);
    e.tfinger.x = static_cast<float>(static_cast<double>(p.targetX) / page.css.x);
    e.tfinger.y = static_cast<float>(static_cast<double>(p.targetY) / page.css.y);
    e.tfinger.pressure = 1.0f;
    page.events.push_back(e);
    // The first finger down is also the pointer, as SDL makes it.
    const glm::vec2 at = devicePixels(page, p.targetX, p.targetY);
    if (kind == SDL_FINGERDOWN && page.primaryFinger < 0) {
      page.primaryFinger = p.identifier;
      queuePointer(page, SDL_MOUSEMOTION, SDL_TOUCH_MOUSEID, 0, at);
      queuePointer(page, SDL_MOUSEBUTTONDOWN, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, at);
    } else if (p.identifier == page.primaryFinger) {
      if (kind == SDL_FINGERMOTION) {
        queuePointer(page, SDL_MOUSEMOTION, SDL_TOUCH_MOUSEID, 0, at);
      } else if (kind == SDL_FINGERUP) {
        queuePointer(page, SDL_MOUSEBUTTONUP, SDL_TOUCH_MOUSEID, SDL_BUTTON_LEFT, at);
        page.primaryFinger = -1;
      }
    }
  }
  // Taken here: no scrolling, zooming or made-up mouse events.
  return EM_TRUE;
}

SDL_Keycode keycode(const char* key) {
  static constexpr struct {
    const char* name;
    SDL_Keycode code;
  } keys[] = {{" ", SDLK_SPACE},           {"Escape", SDLK_ESCAPE},   {"Enter", SDLK_RETURN},
              {"ArrowLeft", SDLK_LEFT},    {"ArrowRight", SDLK_RIGHT}, {"ArrowUp", SDLK_UP},
              {"ArrowDown", SDLK_DOWN},    {"F1", SDLK_F1}};
  for (const auto& k : keys)
    if (std::strcmp(key, k.name) == 0) return k.code;
  return SDLK_UNKNOWN;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* k, void* data) {
  PageState& page = state(data);
  const SDL_Keycode code = keycode(k->key);
  if (code == SDLK_UNKNOWN) return EM_FALSE;  // the browser's own keys stay the browser's
  SDL_Event e = blank(type == EMSCRIPTEN_EVENT_KEYDOWN ? SDL_KEYDOWN : SDL_KEYUP);
  e.key.state = type == EMSCRIPTEN_EVENT_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = k->repeat ? 1 : 0;
  e.key.keysym.sym = code;
  page.events.push_back(e);
  return EM_TRUE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* data) {
  PageState& page = state(data);
  SDL_Event e = blank(SDL_WINDOWEVENT);
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  page.events.push_back(e);
  page.primaryFinger = -1;
  return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void* data) {
  state(data).resized = true;
  return EM_FALSE;
}

EM_BOOL onOrientation(int, const EmscriptenOrientationChangeEvent*, void* data) {
  state(data).resized = true;
  return EM_FALSE;
}

// The drawing buffer at the canvas's size on the page times the pixel ratio.
void fitCanvas(PageState& page) {
  double w = 0.0, h = 0.0;
  emscripten_get_element_css_size(kCanvas, &w, &h);
  page.css = {std::max(w, 1.0), std::max(h, 1.0)};
  page.ratio = std::max(emscripten_get_device_pixel_ratio(), 0.25);
  const glm::ivec2 size(std::max(1, static_cast<int>(std::lround(page.css.x * page.ratio))),
                        std::max(1, static_cast<int>(std::lround(page.css.y * page.ratio))));
  if (size != page.size) emscripten_set_canvas_element_size(kCanvas, size.x, size.y);
  page.size = size;
  page.resized = false;
}

// Whether this runs in a page that has the canvas (not under node, say).
EM_JS(int, pageHasCanvas, (const char* selector), {
  return typeof document !== 'undefined' && !!document.querySelector(UTF8ToString(selector));
});

}  // namespace

void Window::checkDisplay() {
  if (!pageHasCanvas(kCanvas))
    throw WindowError("no window: there is no page with a canvas here (in a browser, open play.html)");
}

Window::Window(const WindowOptions& options) : fullscreen_(options.fullscreen) {
  checkDisplay();
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_TRUE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0)
    throw WindowError(fmt::format("cannot make a WebGL2 context on the page's canvas (error {})", context));
  emscripten_webgl_make_context_current(context);
  auto* created = new PageState;
  context_ = created;
  PageState& page = *created;
  page.context = context;
  page.events.reserve(256);
  page.lastFrame = emscripten_get_now();
  fitCanvas(page);

  emscripten_set_mousedown_callback(kCanvas, &page, EM_TRUE, onMouse);
  // Let go or moved outside the canvas too, so a press always ends.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &page, EM_TRUE, onMouse);
  emscripten_set_mousemove_callback(kCanvas, &page, EM_TRUE, onMouse);
  emscripten_set_touchstart_callback(kCanvas, &page, EM_TRUE, onTouch);
  emscripten_set_touchmove_callback(kCanvas, &page, EM_TRUE, onTouch);
  emscripten_set_touchend_callback(kCanvas, &page, EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback(kCanvas, &page, EM_TRUE, onTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &page, EM_TRUE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &page, EM_TRUE, onKey);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &page, EM_TRUE, onBlur);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &page, EM_TRUE, onResize);
  emscripten_set_orientationchange_callback(&page, EM_TRUE, onOrientation);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  loadUiFonts();
  ImGui::GetStyle().CircleTessellationMaxError = 1.0f;
  ImGui::GetIO().BackendPlatformName = "arbook page";
  ImGui_ImplOpenGL3_Init(kImGuiGlslVersion);
}

Window::~Window() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext();
  emscripten_html5_remove_all_event_listeners();
  PageState* page = static_cast<PageState*>(context_);
  emscripten_webgl_destroy_context(page->context);
  delete page;
}

glm::ivec2 Window::size() const { return state(context_).size; }

// The page decides its size and the device its orientation.
void Window::resize(int, int) {}

// The browser shows the frame when the frame's callback returns.
void Window::swap() {}

bool Window::nextEvent(SDL_Event& event) {
  PageState& page = state(context_);
  if (page.taken < page.events.size()) {
    event = page.events[page.taken++];
    return true;
  }
  page.events.clear();
  page.taken = 0;
  if (page.resized) fitCanvas(page);
  return false;
}

void Window::newUiFrame() {
  PageState& page = state(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(page.size.x), static_cast<float>(page.size.y));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  const double now = emscripten_get_now();
  io.DeltaTime = static_cast<float>(std::max(now - page.lastFrame, 1.0) / 1000.0);
  page.lastFrame = now;
  io.MousePos = ImVec2(page.mouse.x, page.mouse.y);
  for (int b = 0; b < 3; ++b) io.MouseDown[b] = page.mouseDown[b];
}

cv::Mat Window::readPixels() const {
  const glm::ivec2 s = size();
  cv::Mat rgba(s.y, s.x, CV_8UC4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, s.x, s.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data);
  cv::Mat bgr, flipped;
  cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
  cv::flip(bgr, flipped, 0);
  return flipped;
}

}  // namespace platform::window
