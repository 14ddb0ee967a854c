/*
 * Draws the engine's state into the window and turns the window's events into the next frame's
 * input. When a frame begins, onFrame() presents the state the previous one left, takes the
 * waiting events and, while paused, stays in hold(). Each draw() rebuilds the view, then the
 * camera's size, then the UI layout, because later steps read the earlier ones. The layout
 * outlives the draw: pollEvents() and findHovered() test the pointer against it, so a press meets
 * what was last drawn. The letterboxed area from drawnArea() ties together the view, the camera
 * and the pointer's mapping.
 */
#include "platform/backends/window/frontend.hpp"

#include <backends/imgui_impl_opengl3.h>
#include <fmt/format.h>
#include <imgui.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <thread>

#include "platform/components/camera.hpp"
#include "platform/components/collider.hpp"
#include "platform/components/screen.hpp"

namespace platform::window {

namespace {

ImU32 rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

// Text centred in a rectangle, shrunk to fit its width.
void centredText(ImDrawList* list, ImFont* font, float size, const glm::vec4& rect, ImU32 colour, const char* begin,
                 const char* end) {
  ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
  // Text 188 wide in a rectangle 100 wide is scaled by 94 / 188, to half its size, then measured
  // again because the centring below needs the new extent. The test against zero keeps empty text
  // from being a divisor.
  if (extent.x > rect.z * 0.94f && extent.x > 0.0f) {
    size *= rect.z * 0.94f / extent.x;
    extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
  }
  list->AddText(font, size, ImVec2(rect.x + 0.5f * (rect.z - extent.x), rect.y + 0.5f * (rect.w - extent.y)), colour,
                begin, end);
}

// Text wrapped to a rectangle's width and centred in it, shrunk until it
// fits its height too.
void cardText(ImDrawList* list, ImFont* font, float size, const glm::vec4& rect, ImU32 colour, const char* begin,
              const char* end) {
  const float wrap = rect.z * 0.9f;
  ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, wrap, begin, end);
  // A smaller size also changes where lines break, so the height can't be solved for directly and
  // is measured each round. After six rounds the size is about 0.38 of the first, and text still
  // too tall is drawn as it is.
  for (int i = 0; i < 6 && extent.y > rect.w * 0.9f; ++i) {
    size *= 0.85f;
    extent = font->CalcTextSizeA(size, FLT_MAX, wrap, begin, end);
  }
  list->AddText(font, size, ImVec2(rect.x + 0.5f * (rect.z - extent.x), rect.y + 0.5f * (rect.w - extent.y)), colour,
                begin, end, wrap);
}

// A label given its own size is drawn as a card.
bool isCard(const TextLabel& l) { return l.size.x > 0.0f || l.size.y > 0.0f; }

}  // namespace

// Members are initialised in the order the class declares them. pictures_ comes after names_ and
// renderer_, so the folder is moved from once those two have read it.
Frontend::Frontend(Engine& engine, Window& window, std::filesystem::path contentFolder)
    : engine_(engine), window_(window), names_(DisplayNames::load(contentFolder)),
      renderer_(contentFolder), input_(engine), controls_(engine),
      pictures_(std::move(contentFolder)) {
  engine_.addObserver(this);
  overlay_.names = &names_;
  overlay_.controls = &controls_;
  pageRows_ = [this](std::vector<PageRow>& rows) { anchorRows(engine_, rows); };
  view_ = makeView(engine_, window_.size(), nullptr);
  fitCamera(window_.size(), false);
}

// The pointer is kept here, in the input bridge and in the controls, so a recorder must be cleared
// with null before it is destroyed.
void Frontend::setRecorder(ScenarioRecorder* recorder) {
  recorder_ = recorder;
  input_.setRecorder(recorder);
  controls_.setRecorder(recorder);
}

// A script's screen counts when both its sides are positive; otherwise the size passed in is
// returned unchanged.
glm::vec2 Frontend::engineScreen(glm::ivec2 window) const {
  const glm::vec2 written = engine_.service<Screen>().writtenFor;
  return written.x > 0.0f && written.y > 0.0f ? written : glm::vec2(window);
}

glm::vec2 Frontend::drawnShape() const {
  const glm::vec2 written = engine_.service<Screen>().writtenFor;
  return written.x > 0.0f && written.y > 0.0f ? written : shape_;
}

void Frontend::fitCamera(glm::ivec2, bool shownView) {
  // The main camera covers the part of the window the scene is drawn in
  // (all of it but for letterbox bars): picking and the pointer's screen
  // units follow its size (or the screen a script was written for, that
  // part mapped onto it) and the field of view it shows.
  const glm::ivec4 drawn = drawnArea();
  // If a script was written for 1080x1920 and is drawn in an area of 540x960, the engine's screen
  // and camera are 1080x1920, and each pixel of pointer movement counts as two units.
  const glm::ivec2 size(drawn.z, drawn.w);
  const glm::vec2 screen = engineScreen(size);
  engine_.service<Screen>().size = screen;
  // A zero screen tells the bridge that pixels need no scaling; the drawn area is still passed,
  // since its offset applies either way.
  input_.setScreen(screen == glm::vec2(size) ? glm::vec2(0.0f) : screen, glm::vec4(drawn));
  if (ViewCamera* camera = ViewCamera::main(engine_)) {
    camera->screenWidth = screen.x;
    camera->screenHeight = screen.y;
    // view_ holds the shown field of view once draw() has made it for the current frame, so other
    // callers pass false.
    if (shownView) camera->verticalFieldOfView = view_.verticalFieldOfView;
  }
}

// A scene that takes over covers the window from its first frame, before it
// is first drawn, so a scenario's positions map onto the window at once (its
// camera keeps its own field of view until the window shows it).
void Frontend::onScene(std::string_view) { fitCamera(window_.size(), false); }

Frontend::~Frontend() { engine_.removeObserver(this); }

// Resetting uploaded_ makes the next draw() upload the picture even if the new source's frame
// index equals the last one uploaded.
void Frontend::setCamera(const vision::CameraFrame* frame, const vision::Intrinsics* intrinsics) {
  frame_ = frame;
  intrinsics_ = intrinsics;
  uploaded_ = ~std::uint64_t{0};
}

bool Frontend::pollEvents() {
  SDL_Event e;
  const ImGuiIO& io = ImGui::GetIO();
  while (window_.nextEvent(e)) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      // The loop goes on after a close request, so the events behind it are still taken. closed_
      // stays set, and onFrame() or the caller acts on it.
      closed_ = true;
      continue;
    }
    // Auto-repeat is left out so that holding a key toggles once, and keys typed into an overlay
    // text field don't trigger the controls.
    if (e.type == SDL_KEYDOWN && !e.key.repeat && !(overlay_.visible && io.WantTextInput)) {
      // The play mode's keys (docs/window.md#play-controls).
      bool taken = true;
      switch (e.key.keysym.sym) {
        case SDLK_F1: overlay_.visible = !overlay_.visible; break;
        case SDLK_p: controls_.togglePause(); break;
        case SDLK_n: controls_.stepFrame(); break;
        case SDLK_r: controls_.restart(); break;
        case SDLK_F5: controls_.checkFiles(); break;
        default: taken = false;
      }
      if (taken) continue;
    }
    // Button releases are not in this list: a drag that began on the scene and ends over the
    // overlay must still reach the bridge, or the button would stay held.
    const bool mouse = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEWHEEL;
    if (overlay_.visible && mouse && io.WantCaptureMouse) continue;
    if (overlay_.visible && e.type == SDL_KEYDOWN && io.WantCaptureKeyboard) continue;
    input_.handle(e, layout_, window_.size());
  }
  return !closed_;
}

void Frontend::followOrientation() {
  const Orientation o = engine_.service<DeviceSettings>().orientation();
  // Acting on a change alone leaves a window the user has resized by hand as it is until the
  // orientation changes again.
  if (o == orientation_) return;
  orientation_ = o;
  const glm::ivec2 s = window_.size();
  const bool portrait = s.y >= s.x;
  // A 1280x720 window asked for Portrait becomes 720x1280. A square window counts as portrait, and
  // the other orientation values leave the size alone.
  if ((o == Orientation::Portrait && !portrait) || (o == Orientation::LandscapeCounterClockwise && portrait)) {
    window_.resize(s.y, s.x);
    shape_ = {shape_.y, shape_.x};  // the shape turns with it
  }
}

void Frontend::draw() {
  followOrientation();
  // A picture is uploaded once per frame index. An empty image doesn't update uploaded_, so the
  // same index is tried again at the next draw.
  if (frame_ && frame_->index != uploaded_ && !frame_->image.empty()) {
    renderer_.setPicture(frame_->image);
    uploaded_ = frame_->index;
  }
  const glm::ivec2 size = window_.size();
  const glm::ivec4 drawn = drawnArea();
  view_ = makeView(engine_, glm::ivec2(drawn.z, drawn.w), frame_ && intrinsics_ ? intrinsics_ : nullptr);
  view_.origin = {drawn.x, drawn.y};
  view_.windowSize = size;
  // This comes after makeView() because it copies the field of view from view_, and before
  // findHovered(), which needs the pointer mapping and the camera to match this frame.
  fitCamera(size, true);
  renderer_.collect(engine_, view_);
  layout_.build(engine_, view_.size, view_.origin);
  if (overlay_.visible) findHovered();

  ImGui_ImplOpenGL3_NewFrame();  // makes the font texture the first time
  window_.newUiFrame();
  ImGui::NewFrame();
  // ImGui's draw lists are valid between NewFrame() and Render(), so the UI is issued here. It
  // goes to the background list, which puts it beneath the overlay's windows.
  drawUi();
  const bool picture = frame_ && intrinsics_ && !frame_->image.empty();
  overlay_.picture = {view_.picture.x + static_cast<float>(drawn.x), view_.picture.y + static_cast<float>(drawn.y),
                      view_.picture.z, view_.picture.w,
                      picture ? frame_->image.cols : 0, picture ? frame_->image.rows : 0};
  overlay_.draw(engine_, frameSeconds_, pageRows_);
  ImGui::Render();
  renderer_.submit(view_, ImGui::GetDrawData());
}

void Frontend::drawUi() {
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  ImFont* font = ImGui::GetIO().Fonts->Fonts.back();
  const float scale = uiScale(view_.size);
  const float textSize = 44.0f * scale;
  const glm::vec2 window(window_.size());
  // Nothing is made for what lies wholly off the window.
  auto off = [&](float x, float y, float w, float h) { return x + w < 0 || y + h < 0 || x > window.x || y > window.y; };
  for (const Caption& c : renderer_.captions()) {
    // A generous box around the anchor, 800 by 80 before scaling, is tested first, so captions far
    // outside the window aren't even measured.
    if (off(c.pixel.x - 400.0f * scale, c.pixel.y, 800.0f * scale, 80.0f * scale)) continue;
    const char* text = c.text->c_str();
    const ImVec2 extent = font->CalcTextSizeA(textSize * 0.8f, FLT_MAX, 0.0f, text);
    // Under the model, on its page.
    const ImVec2 at(c.pixel.x - 0.5f * extent.x, c.pixel.y + 12.0f * scale);
    list->AddRectFilled(ImVec2(at.x - 8 * scale, at.y - 4 * scale),
                        ImVec2(at.x + extent.x + 8 * scale, at.y + extent.y + 4 * scale), rgba(0, 0, 0, 150),
                        10.0f * scale);
    list->AddText(font, textSize * 0.8f, at, rgba(255, 255, 255), text);
  }
  const std::vector<UiItem>& items = layout_.items();
  // The radius follows the height up to a limit: at scale 1 a height of 50 gives 15, and a height
  // of 100 gives 24 rather than 30.
  auto corner = [&](const glm::vec4& r) { return std::min(r.w * 0.3f, 24.0f * scale); };
  // Buttons and cards are opaque: what one drawn later covers wholly (its
  // round corners too) makes nothing, as the same button of each of many
  // found pages in one corner.
  auto opaque = [](const UiItem& i) { return i.button || (i.label && !i.fill && isCard(*i.label)); };
  auto covered = [&](std::size_t k) {
    const glm::vec4& r = items[k].rect;
    for (std::size_t j = k + 1; j < items.size(); ++j) {
      if (!opaque(items[j])) continue;
      const glm::vec4& c = items[j].rect;
      // Rectangles within half a pixel of each other have matching corners, so the later one hides
      // the earlier and the negative inset absorbs the difference. Otherwise the hidden one must
      // keep clear of the cover's corners: at scale 1, a 200x100 cover at the origin hides what
      // lies within x 24 to 176 and y 24 to 76.
      const float inset = glm::all(glm::lessThan(glm::abs(c - r), glm::vec4(0.5f))) ? -0.5f : corner(c);
      if (r.x >= c.x + inset && r.y >= c.y + inset && r.x + r.z <= c.x + c.z - inset && r.y + r.w <= c.y + c.w - inset)
        return true;
    }
    return false;
  };
  for (std::size_t k = 0; k < items.size(); ++k) {
    const UiItem& item = items[k];
    const glm::vec4& r = item.rect;
    // A fill bar's label sits above it, so the tested area starts 1.4 bar heights higher and is
    // 2.4 heights tall. Without that, the label would vanish as soon as the bar left the bottom
    // edge.
    if (off(r.x, r.y - (item.fill ? 1.4f * r.w : 0.0f), r.z, r.w * (item.fill ? 2.4f : 1.0f))) continue;
    if (opaque(item) && covered(k)) continue;
    const ImVec2 a(r.x, r.y), b(r.x + r.z, r.y + r.w);
    if (item.shade) {
      const float opacity = std::clamp(item.shade->opacity, 0.0f, 1.0f);
      list->AddRectFilled(a, b, rgba(0, 0, 0, static_cast<int>(opacity * 255.0f + 0.5f)));
      continue;
    }
    const float round = corner(r);
    if (item.fill) {
      list->AddRectFilled(a, b, rgba(52, 58, 70), round);
      if (item.fill->fill > 0.0f)
        list->AddRectFilled(a, ImVec2(r.x + r.z * item.fill->fill, b.y), rgba(88, 204, 120), round);
    }
    if (item.slider) {
      const Slider& s = *item.slider;
      const float span = s.maximum - s.minimum;
      // An empty range puts the knob at the left end instead of dividing by zero. With a range of
      // 10 to 20, a value of 15 gives 0.5, the middle of the track.
      const float t = span > 0.0f ? std::clamp((s.value - s.minimum) / span, 0.0f, 1.0f) : 0.0f;
      const float midY = r.y + 0.5f * r.w;
      list->AddRectFilled(ImVec2(a.x, midY - 0.15f * r.w), ImVec2(b.x, midY + 0.15f * r.w), rgba(52, 58, 70), round);
      list->AddRectFilled(ImVec2(a.x, midY - 0.15f * r.w), ImVec2(a.x + t * r.z, midY + 0.15f * r.w),
                          rgba(240, 170, 60), round);
      list->AddCircleFilled(ImVec2(a.x + t * r.z, midY), 0.5f * r.w, rgba(255, 255, 255));
    }
    if (item.button) {
      const bool on = item.button->enabled;
      // The rim is a lighter rectangle under the face (fewer triangles than a
      // stroked outline).
      const float rim = 2.0f * scale;
      list->AddRectFilled(a, b, on ? rgba(120, 170, 240) : rgba(140, 146, 160), round);
      list->AddRectFilled(ImVec2(a.x + rim, a.y + rim), ImVec2(b.x - rim, b.y - rim),
                          on ? rgba(58, 120, 216) : rgba(90, 96, 110), std::max(0.0f, round - rim));
      // A button without a label shows its object's name.
      const std::string& caption = item.label ? item.label->text : item.object->name();
      glm::vec4 captionRect = r;
      if (const UiPictures::Picture* pic = pictures_.of(*item.button, engine_.log())) {
        // The picture at the left, as tall as the face allows and at most
        // two fifths of its width, its shape kept; the caption beside it.
        const float pad = 3.0f * rim;
        // On a 200x60 button at scale 1, pad is 6 and h is 48. A 300x100 picture would be 144
        // wide, over the limit of 80, so it becomes 80 by about 27 and leaves the caption 96.
        float h = r.w - 2.0f * pad, w = h * pic->size.x / pic->size.y;
        if (w > 0.4f * r.z) w = 0.4f * r.z, h = w * pic->size.y / pic->size.x;
        const ImVec2 p0(r.x + 2.0f * pad, r.y + 0.5f * (r.w - h));
        list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(pic->texture)), p0,
                       ImVec2(p0.x + w, p0.y + h));
        const float left = p0.x + w + pad;
        captionRect = {left, r.y, r.x + r.z - left - pad, r.w};
      }
      centredText(list, font, textSize, captionRect, rgba(255, 255, 255), caption.data(),
                  caption.data() + caption.size());
    } else if (item.label && !item.fill && isCard(*item.label)) {
      // A label given its own size is a card: a panel with its text
      // wrapped inside, larger.
      list->AddRectFilled(a, b, rgba(250, 246, 236), round);
      list->AddRectFilled(a, ImVec2(b.x, a.y + 10.0f * scale), rgba(240, 170, 60), round, ImDrawFlags_RoundCornersTop);
      const std::string& t = item.label->text;
      cardText(list, font, textSize * 1.2f, r, rgba(40, 44, 52), t.data(), t.data() + t.size());
    } else if (item.label) {
      const std::string& t = item.label->text;
      // For a bar at y 100 with height 20, the text takes y 72 to 96, leaving a gap of 4 above the
      // bar.
      const glm::vec4 where = item.fill ? glm::vec4(r.x, r.y - r.w * 1.4f, r.z, r.w * 1.2f) : r;
      centredText(list, font, textSize, where, rgba(255, 255, 255), t.data(), t.data() + t.size());
    }
  }
}

void Frontend::present(std::uint64_t frame) {
  draw();
  for (const Screenshot& s : screenshots_) {
    if (s.frame != frame) continue;
    try {
      // The pixels are read before swap(), after which the back buffer's contents are undefined.
      // Failure can come as a false result or as an exception; both become an error line and the
      // frame is still shown.
      if (!cv::imwrite(s.file.string(), window_.readPixels()))
        screenshotErrors_.push_back(fmt::format("{}: cannot write the screenshot", s.file.string()));
    } catch (const cv::Exception& e) {
      screenshotErrors_.push_back(fmt::format("{}: cannot write the screenshot: {}", s.file.string(), e.msg));
    }
  }
  window_.swap();
  const auto now = std::chrono::steady_clock::now();
  // Measured after the draw, so the overlay shows this time on the next one.
  frameSeconds_ = std::chrono::duration<float>(now - lastPresent_).count();
  lastPresent_ = now;
}

void Frontend::findHovered() {
  const glm::vec2 mouse = input_.mousePixel();
  const Vec3 pointer(input_.toScreen(mouse), 0.0f);
  SceneObject* over = nullptr;
  // The mouse position is negative until the first motion event, and nothing is hovered then.
  if (mouse.x < 0.0f) {
  } else if (const UiItem* item = layout_.hit(mouse)) {
    // A shade hides what is behind it, so over stays null and the scene isn't picked.
    if (!item->shade) over = item->object;
  } else if (ViewCamera::main(engine_)) {
    over = engine_.service<Picking>().pickAt(pointer);
  }
  // The path is rebuilt when the object changes. If the hovered object is gone, both sides are
  // null while its old path remains, so that case goes on to clear the text.
  if (over == hovered_.get() && (over || overlay_.hoveredPath.empty())) return;
  hovered_ = ObjectRef(over);
  overlay_.hoveredPath = over ? over->path() : "";
}

void Frontend::hold() {
  const auto from = std::chrono::steady_clock::now();
  // Drawing goes on while paused so that the overlay and a resized window stay live. Events are
  // polled last, so a step, a resume or a close ends the loop at the next test.
  while (controls_.holding() && !closed_) {
    controls_.watchFiles();
    draw();
    window_.swap();
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    pollEvents();
  }
  controls_.noteHeld(std::chrono::steady_clock::now() - from);
  // Restarting the clock keeps the pause from being counted as one very long frame.
  lastPresent_ = std::chrono::steady_clock::now();
}

void Frontend::onFrame(std::uint64_t frame, double /*time*/) {
  const glm::ivec4 drawn = drawnArea();
  // The recorder's frame is opened before pollEvents(), whose events are written into it. Adding
  // 0.5 rounds the size, since the conversion to integers truncates.
  if (recorder_)
    recorder_->beginFrame(frame, engine_.deltaTime(), glm::ivec2(engineScreen(glm::ivec2(drawn.z, drawn.w)) + 0.5f));
  // When frame 5 begins, the state of frame 4 is shown, and screenshots asked for frame 4 are
  // written. Frame 1 has no earlier state to show.
  if (frame > 1) present(frame - 1);
  pollEvents();
  if (controls_.holding()) hold();
  // The exception leaves through the engine's observer call and so stops the run. A close seen
  // during frame 1 is thrown at frame 2.
  if (closed_ && frame > 1) throw WindowClosed();
  controls_.watchFiles();
  controls_.release();
  if (recorder_) recorder_->input(engine_.nextInput());
}

}  // namespace platform::window
