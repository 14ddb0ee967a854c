#pragma once
// The window backend as a whole: draws the engine's scene and UI into a
// Window every frame, turns the window's events into the engine's input,
// shows the developer overlay (F1) and writes screenshots.
//
// Watching the engine, it draws the state left by frame N when frame N + 1
// begins (and the last frame on finish()), and takes the events of that
// moment as frame N + 1's input; so a scenario played on the engine shows
// in the window as it goes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backends/vision/camera_source.hpp"
#include "platform/backends/window/input.hpp"
#include "platform/backends/window/overlay.hpp"
#include "platform/backends/window/play_controls.hpp"
#include "platform/backends/window/scenario_recorder.hpp"
#include "platform/backends/window/ui_pictures.hpp"
#include "platform/backends/window/renderer.hpp"
#include "platform/backends/window/ui_layout.hpp"
#include "platform/backends/window/window.hpp"
#include "platform/services/device.hpp"

namespace platform::window {

// The user closed the window while a scenario was playing.
class WindowClosed : public std::runtime_error {
 public:
  WindowClosed() : std::runtime_error("the window was closed") {}
};

struct Screenshot {
  std::uint64_t frame = 0;  // the picture after this frame has run
  std::filesystem::path file;
};

class Frontend : public EngineObserver {
 public:
  // Model files are found in `contentFolder`.
  Frontend(Engine& engine, Window& window, std::filesystem::path contentFolder);
  ~Frontend() override;
  Frontend(const Frontend&) = delete;
  Frontend& operator=(const Frontend&) = delete;

  // Loads the models of the running scene; throws AssetError.
  void prepare() { renderer_.prepare(engine_); }
  // The camera's pictures behind the scene, and its intrinsics; both must
  // outlive the frontend (null: a plain backdrop and the main camera's view).
  void setCamera(const vision::CameraFrame* frame, const vision::Intrinsics* intrinsics);
  void setPageRows(PageRows rows) { pageRows_ = std::move(rows); }
  void addScreenshot(Screenshot s) { screenshots_.push_back(std::move(s)); }
  // Screenshots that could not be written, one line each.
  const std::vector<std::string>& screenshotErrors() const { return screenshotErrors_; }

  // Takes the window's events into the engine's next input; false once the
  // window was asked to close.
  bool pollEvents();
  bool closeRequested() const { return closed_; }
  // Draws the current state into the back buffer (not shown yet).
  void draw();
  // Draws, writes a screenshot asked for `frame`, and shows it.
  void present(std::uint64_t frame);
  // Shows the last frame's state; call once the engine has stopped.
  void finish() { present(engine_.frame()); }

  const View& view() const { return view_; }
  const UiLayout& layout() const { return layout_; }
  SceneRenderer& renderer() { return renderer_; }
  Overlay& overlay() { return overlay_; }
  PlayControls& controls() { return controls_; }
  // Writes what the user does into `recorder` from now on (null: stops).
  void setRecorder(ScenarioRecorder* recorder);
  // A scenario is playing: it owns the pointer but for the window's drags.
  void setScripted(bool scripted) { input_.setScripted(scripted); }
  // The proportions the scenes are drawn in (the phone shape the window was
  // made with; 0: the window's own, whatever its size): a window of other
  // proportions (resized by hand) shows them between black bars. A
  // scenario's `screen W H` takes the place of this while it runs.
  void setScreenShape(glm::vec2 shape) { shape_ = shape; }
  // Where the scene is drawn in the window: x, y of its top left corner,
  // width, height (the whole window but for letterbox bars).
  glm::ivec4 drawnArea() const { return letterbox(window_.size(), drawnShape()); }

  void onFrame(std::uint64_t frame, double time) override;
  void onScene(std::string_view name) override;

 private:
  void followOrientation();
  // The main camera at the window's size, and at the field of view shown.
  void fitCamera(glm::ivec2 size, bool shownView);
  // The engine's screen for a window of `window` pixels: the window's own,
  // or the one the running script was written for.
  glm::vec2 engineScreen(glm::ivec2 window) const;
  // The proportions the scene is drawn in: the running script's screen, else
  // the shape set, else none.
  glm::vec2 drawnShape() const;
  void drawUi();
  // The path of what the pointer is over, for the overlay: a control by the
  // layout's hit, else the scene's picking, as a press there would go.
  void findHovered();
  // While paused: draws the frame as it stands and takes events until a
  // step or a resume (or the window closes).
  void hold();

  Engine& engine_;
  Window& window_;
  DisplayNames names_;  // the content's, for the overlay
  SceneRenderer renderer_;
  UiLayout layout_;
  InputBridge input_;
  Overlay overlay_;
  PlayControls controls_;
  ScenarioRecorder* recorder_ = nullptr;
  ObjectRef hovered_;
  UiPictures pictures_;  // made after the GL context, with the renderer
  View view_;
  const vision::CameraFrame* frame_ = nullptr;
  const vision::Intrinsics* intrinsics_ = nullptr;
  std::uint64_t uploaded_ = ~std::uint64_t{0};
  PageRows pageRows_;
  std::vector<Screenshot> screenshots_;
  std::vector<std::string> screenshotErrors_;
  Orientation orientation_ = Orientation::AutoRotate;
  glm::vec2 shape_{0.0f};
  std::chrono::steady_clock::time_point lastPresent_ = std::chrono::steady_clock::now();
  float frameSeconds_ = 0.0f;
  bool closed_ = false;
};

}  // namespace platform::window
