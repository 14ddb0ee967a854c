#pragma once
// The developer overlay (F1): the scene tree with active flags, the chosen
// object's components and field values, the log, the frame time and the
// tracked pages with their pose quality, their outlines and points over the
// camera picture. Drawn with Dear ImGui.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

#include "platform/core/display_names.hpp"
#include "platform/runtime/engine.hpp"

namespace platform::window {

struct PageRow {
  static constexpr int kMostPoints = 64;
  std::string page;
  bool tracked = false;
  float quality = 0.0f;  // 0 to 1
  // Where a camera tracker sees the page, in picture pixels: its outline
  // (all zero when it gives none) and the first pointCount of `points`.
  std::array<cv::Point2f, 4> corners{};
  int pointCount = 0;
  std::array<cv::Point2f, kMostPoints> points{};
};

// Where the camera picture lies on the window (x, y of its top left, width,
// height, in the window's pixels) and its own size; all 0 without a picture.
struct PictureArea {
  float x = 0, y = 0, width = 0, height = 0;
  int pictureWidth = 0, pictureHeight = 0;
};

// Draws each tracked page's outline, name and points over the picture
// (overlay_pages.cpp); nothing without a picture or outlines.
void drawPageOutlines(const std::vector<PageRow>& rows, const PictureArea& area, const DisplayNames* names);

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

class PlayControls;

class Overlay {
 public:
  bool visible = false;
  // Pause, step, restart, reload and the scene switcher; may stay null.
  PlayControls* controls = nullptr;
  // The path of what the pointer is over ("" for nothing).
  std::string hoveredPath;
  // The content's display names: the pages panel shows each tracked page's
  // beside its code name. Not owned; may stay null.
  const DisplayNames* names = nullptr;
  // Where the camera picture is, for the pages' outlines; set every frame.
  PictureArea picture;
  // Between ImGui::NewFrame and ImGui::Render.
  void draw(Engine& engine, float frameSeconds, const PageRows& pages);

 private:
  void tree(SceneObject& object);
  void inspector();
  void playBar(Engine& engine);
  ObjectRef selected_;
  std::vector<PageRow> rows_;
  float smoothedFrame_ = 0.0f;
  float laidOutWidth_ = 0.0f, laidOutHeight_ = 0.0f;  // the screen the windows were last placed for
};

}  // namespace platform::window
