#pragma once
// The developer overlay (F1): the scene tree with active flags, the chosen
// object's components and field values, the log, the frame time and the
// tracked pages with their pose quality. Drawn with Dear ImGui.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/display_names.hpp"
#include "platform/runtime/engine.hpp"

namespace platform::window {

struct PageRow {
  std::string page;
  bool tracked = false;
  float quality = 0.0f;  // 0 to 1
};

// Fills the rows of the pages panel.
using PageRows = std::function<void(std::vector<PageRow>&)>;

// The rows of the pages panel from the running scene's page anchors: a
// tracked page has quality 1 (the scripted tracker knows no better).
void anchorRows(Engine& engine, std::vector<PageRow>& rows);

// Where the overlay's four windows go on a screen of `screen` pixels: the
// scene tree top left, the object and pages panels stacked top right, the
// log along the bottom. They never overlap and stay inside the screen at
// any size (two columns of at most 320 pixels, 8 pixels apart).
struct OverlayPanel {
  const char* name;  // "Scene", "Object", "Pages", "Log"
  float x, y, width, height;
};
std::array<OverlayPanel, 4> overlayPanels(float screenWidth, float screenHeight);

class Overlay {
 public:
  bool visible = false;
  // The content's display names: the pages panel shows each tracked page's
  // beside its code name. Not owned; may stay null.
  const DisplayNames* names = nullptr;
  // Between ImGui::NewFrame and ImGui::Render.
  void draw(Engine& engine, float frameSeconds, const PageRows& pages);

 private:
  void tree(SceneObject& object);
  void inspector();
  ObjectRef selected_;
  std::vector<PageRow> rows_;
  float smoothedFrame_ = 0.0f;
  float laidOutWidth_ = 0.0f, laidOutHeight_ = 0.0f;  // the screen the windows were last placed for
};

}  // namespace platform::window
