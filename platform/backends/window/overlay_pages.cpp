// The developer overlay over the camera picture: where the tracker sees each
// page, so a page found in the wrong place, or held by few points, shows at
// a glance.
#include <imgui.h>

#include <algorithm>

#include "platform/backends/window/overlay.hpp"

namespace platform::window {

void drawPageOutlines(const std::vector<PageRow>& rows, const PictureArea& area, const DisplayNames* names) {
  if (area.pictureWidth <= 0 || area.pictureHeight <= 0 || area.width <= 0 || area.height <= 0) return;
  const ImGuiIO& io = ImGui::GetIO();
  // Picture pixels to the window's pixels, then to ImGui's units (points on
  // a screen that has more pixels than points).
  const float sx = area.width / float(area.pictureWidth), sy = area.height / float(area.pictureHeight);
  const float fx = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
  const float fy = io.DisplayFramebufferScale.y > 0 ? io.DisplayFramebufferScale.y : 1.0f;
  const auto screen = [&](const cv::Point2f& p) { return ImVec2((area.x + p.x * sx) / fx, (area.y + p.y * sy) / fy); };
  // Behind the overlay's windows, over the picture, the scene and its UI.
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const ImU32 outline = IM_COL32(80, 255, 120, 230), point = IM_COL32(255, 220, 60, 230);
  const ImU32 shadow = IM_COL32(0, 0, 0, 160);
  for (const PageRow& r : rows) {
    if (!r.tracked || std::all_of(r.corners.begin(), r.corners.end(), [](const cv::Point2f& c) { return c.x == 0 && c.y == 0; }))
      continue;
    ImVec2 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = screen(r.corners[std::size_t(i)]);
    list->AddPolyline(corners, 4, shadow, ImDrawFlags_Closed, 4.0f);
    list->AddPolyline(corners, 4, outline, ImDrawFlags_Closed, 2.0f);
    for (int i = 0; i < std::min(r.pointCount, PageRow::kMostPoints); ++i)
      list->AddCircleFilled(screen(r.points[std::size_t(i)]), 2.5f, point, 8);
    // The page's name at its top left corner (the first), as the pages panel names it.
    const std::string* shown = names ? names->find(DisplayNames::Kind::Page, r.page) : nullptr;
    const char* text = shown ? shown->c_str() : r.page.c_str();
    const ImVec2 at(corners[0].x + 4, corners[0].y + 2);
    list->AddText(ImVec2(at.x + 1, at.y + 1), shadow, text);
    list->AddText(at, outline, text);
  }
}

}  // namespace platform::window
