/*
 * Draws the debug overlay with Dear ImGui: the scene tree with the play controls, the picked
 * object's fields, the tracked pages and the log. It is rebuilt on each call of draw, which lays
 * out the four windows with overlayPanels and fills them in turn. The windows share state through
 * members: a click in tree sets `selected_`, which inspector reads, and the page rows gathered for
 * the third window are also what drawPageOutlines draws. Hidden, it shrinks to at most two lines
 * of text.
 */
#include "platform/backends/window/overlay.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform/backends/window/play_controls.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/tracker.hpp"

namespace platform::window {

namespace {

// `f.address` yields an untyped pointer, so `f.kind` must match the field's real type, or the
// casts below read the wrong thing. Static fields, and those without an address, are answered
// before any cast.
std::string fieldValue(Component& c, const FieldInfo& f) {
  if (f.isStatic || !f.address) return "(class-wide)";
  void* at = f.address(&c);
  switch (f.kind) {
    case FieldKind::Number: return fmt::format("{:g}", *static_cast<float*>(at));
    case FieldKind::Flag: return *static_cast<bool*>(at) ? "true" : "false";
    case FieldKind::Integer: return fmt::format("{}", *static_cast<int*>(at));
    case FieldKind::Vector: {
      const Vec3& v = *static_cast<Vec3*>(at);
      return fmt::format("[{:g}, {:g}, {:g}]", v.x, v.y, v.z);
    }
    case FieldKind::Object: {
      const SceneObject* o = static_cast<ObjectSlot*>(at)->get();
      return o ? o->path() : "(empty)";
    }
    case FieldKind::Events: return fmt::format("{} bindings", static_cast<EventList*>(at)->bindings().size());
    case FieldKind::Text:
      // The page anchor's hide mode is read from text but is a choice.
      if (auto* a = dynamic_cast<PageAnchor*>(&c); a && at == &a->hide) {
        // Indexed by the value of `hide`, so the order here must follow the enum's. Comparing
        // addresses picks out this one field, which would otherwise be read as a std::string.
        const char* names[] = {"always", "untilFound", "never"};
        return names[static_cast<int>(a->hide)];
      }
      return "\"" + *static_cast<std::string*>(at) + "\"";
    default: return "...";
  }
}

}  // namespace

// Walks the scene with a stack of its own instead of recursion; the last root and the last child
// come first. An anchor knows only tracked or not, so its quality is 1 or 0.
void anchorRows(Engine& engine, std::vector<PageRow>& rows) {
  rows.clear();
  std::vector<SceneObject*> stack(engine.roots().begin(), engine.roots().end());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (auto* a = o->getComponent<PageAnchor>()) rows.push_back({a->page, a->tracked(), a->tracked() ? 1.0f : 0.0f});
    stack.insert(stack.end(), o->children().begin(), o->children().end());
  }
}

void Overlay::tree(SceneObject& o) {
  // The object's address keeps ImGui's ids apart; otherwise siblings of the same name, and all the
  // "##active" boxes, would clash.
  ImGui::PushID(&o);
  bool active = o.activeSelf();
  if (ImGui::Checkbox("##active", &active)) o.setActive(active);
  ImGui::SameLine();
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (o.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected_.get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
  // Push and pop ask the same question, and nothing between them changes the answer, so the colour
  // stack stays balanced. The checkbox above has already taken effect by now.
  if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1.0f));
  const bool open = ImGui::TreeNodeEx(o.name().c_str(), flags);
  if (!o.activeInHierarchy()) ImGui::PopStyleColor();
  // A click on the arrow only opens or closes the node; a click elsewhere on the row picks the
  // object.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = ObjectRef(&o);
  if (open) {
    for (SceneObject* child : o.children()) tree(*child);
    ImGui::TreePop();
  }
  ImGui::PopID();
}

void Overlay::inspector() {
  SceneObject* o = selected_.get();
  if (!o) {
    ImGui::TextDisabled("pick an object in the scene tree");
    return;
  }
  ImGui::Text("%s", o->path().c_str());
  ImGui::Text("active %s, shown %s", o->activeSelf() ? "yes" : "no", o->activeInHierarchy() ? "yes" : "no");
  const Vec3 p = o->position(), r = o->eulerAngles(), s = o->localScale();
  ImGui::Text("position %.3f %.3f %.3f", p.x, p.y, p.z);
  ImGui::Text("rotation %.1f %.1f %.1f", r.x, r.y, r.z);
  ImGui::Text("scale    %.3f %.3f %.3f", s.x, s.y, s.z);
  for (const auto& c : o->components()) {
    const ClassInfo& info = c->classInfo();
    if (!ImGui::CollapsingHeader(info.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
    for (const FieldInfo& f : info.fields)
      ImGui::Text("  %s%s = %s", f.settable ? "" : "(state) ", f.name.c_str(), fieldValue(*c, f).c_str());
  }
}

// Needs `controls` to be set, which draw checks before calling.
void Overlay::playBar(Engine& engine) {
  PlayControls& c = *controls;
  if (ImGui::Button(c.paused() ? "Resume (P)" : "Pause (P)")) c.togglePause();
  ImGui::SameLine();
  // Asked afresh after the pause button, so Step follows a click on it within the same frame.
  ImGui::BeginDisabled(!c.paused());
  if (ImGui::Button("Step (N)")) c.stepFrame();
  ImGui::EndDisabled();
  ImGui::SameLine();
  if (ImGui::Button("Restart (R)")) c.restart();
  ImGui::SameLine();
  if (ImGui::Button("Reload (F5)")) c.checkFiles();
  if (const Content* content = engine.content();
      content && ImGui::BeginCombo("scene", engine.sceneName().c_str(), ImGuiComboFlags_HeightLarge)) {
    for (const auto& [name, file] : content->scenes()) {
      const std::string item = fmt::format("{}  ({}){}", name, file, name == content->startScene() ? ", start" : "");
      if (ImGui::Selectable(item.c_str(), name == engine.sceneName())) c.switchTo(name);
    }
    ImGui::EndCombo();
  }
  if (!c.problem().empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.4f, 1.0f));
    ImGui::TextWrapped("%s", c.problem().c_str());
    ImGui::PopStyleColor();
  }
  ImGui::TextWrapped("under the pointer: %s", hoveredPath.empty() ? "nothing" : hoveredPath.c_str());
}

// Scene and Log stand on the left, Object over Pages on the right, all with a margin of 8. At 1280
// x 720 the column is 320 wide, the top row floor(696 * 0.6) = 417 high and the log 279. Object
// gets floor(409 * 0.6) = 245 and Pages the remaining 164, so both columns end at 425. On a tiny
// screen the sizes stop at 1 instead of going negative.
std::array<OverlayPanel, 4> overlayPanels(float w, float h) {
  constexpr float m = 8.0f;
  const float column = std::max(1.0f, std::min(320.0f, (w - 3 * m) / 2));
  const float top = std::max(1.0f, std::floor((h - 3 * m) * 0.6f));
  const float bottom = std::max(1.0f, h - 3 * m - top);
  const float object = std::max(1.0f, std::floor((top - m) * 0.6f));
  const float right = w - m - column;
  return {{{"Scene", m, m, column, top},
           {"Object", right, m, column, object},
           {"Pages", right, 2 * m + object, column, std::max(1.0f, top - m - object)},
           {"Log", m, 2 * m + top, std::max(1.0f, w - 2 * m), bottom}}};
}

void Overlay::draw(Engine& engine, float frameSeconds, const PageRows& pages) {
  if (!visible) {
    // Hidden, the overlay still says what holds the scene still or went wrong.
    const bool paused = controls && controls->paused();
    const bool problem = controls && !controls->problem().empty();
    if (paused || problem) {
      ImDrawList* list = ImGui::GetForegroundDrawList();
      ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
      float y = 6.0f;
      if (paused) {
        list->AddText(font, 16.0f, ImVec2(8.0f, y), IM_COL32(255, 255, 255, 255),
                      "paused: P resumes, N runs one frame, R restarts, F1 shows the overlay");
        y += 20.0f;
      }
      if (problem)
        list->AddText(font, 16.0f, ImVec2(8.0f, y), IM_COL32(255, 120, 100, 255), controls->problem().c_str());
    }
    return;
  }
  // A running average, so the number can be read; 0 means no frame yet and takes the first as it
  // is. After 16 ms, a frame of 26 ms moves it to 17 ms.
  smoothedFrame_ = smoothedFrame_ == 0.0f ? frameSeconds : 0.9f * smoothedFrame_ + 0.1f * frameSeconds;
  ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0]);
  const ImVec2 screen = ImGui::GetIO().DisplaySize;
  // Laid out afresh whenever the screen changes size; moved by hand, a
  // window stays where it was put until then.
  const bool relayout = screen.x != laidOutWidth_ || screen.y != laidOutHeight_;
  laidOutWidth_ = screen.x, laidOutHeight_ = screen.y;
  const auto panels = overlayPanels(screen.x, screen.y);
  const auto place = [&](int i) {
    // Always overrides a window moved by hand; FirstUseEver leaves it alone once it has a place.
    const ImGuiCond when = relayout ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
    ImGui::SetNextWindowPos(ImVec2(panels[i].x, panels[i].y), when);
    ImGui::SetNextWindowSize(ImVec2(panels[i].width, panels[i].height), when);
  };

  place(0);
  if (ImGui::Begin("Scene")) {
    ImGui::Text("%s  frame %llu  %.3f s", engine.sceneName().c_str(), static_cast<unsigned long long>(engine.frame()),
                engine.time());
    ImGui::Text("frame time %.2f ms (%.0f fps)", 1000.0f * smoothedFrame_,
                smoothedFrame_ > 0.0f ? 1.0f / smoothedFrame_ : 0.0f);
    if (controls) playBar(engine);
    ImGui::Separator();
    for (SceneObject* root : engine.roots()) tree(*root);
  }
  // End is due even when Begin returns false for a collapsed window, so it stands outside the if.
  ImGui::End();

  place(1);
  if (ImGui::Begin("Object")) inspector();
  ImGui::End();

  place(2);
  if (ImGui::Begin("Pages")) {
    // Fills `rows_` before the count, the bars and the outlines below use it.
    if (pages) pages(rows_);
    int tracked = 0;
    for (const PageRow& r : rows_) tracked += r.tracked ? 1 : 0;
    ImGui::Text("%d of %zu pages tracked", tracked, rows_.size());
    for (const PageRow& r : rows_) {
      if (!r.tracked) continue;
      // The empty text keeps ImGui from writing its own percentage over the bar.
      ImGui::ProgressBar(r.quality, ImVec2(90, 0), "");
      ImGui::SameLine();
      const std::string* shown = names ? names->find(DisplayNames::Kind::Page, r.page) : nullptr;
      ImGui::Text("%s%s%s%s  %.2f", shown ? shown->c_str() : "", shown ? " (" : "", r.page.c_str(), shown ? ")" : "",
                  r.quality);
    }
  }
  ImGui::End();
  drawPageOutlines(rows_, picture, names);

  place(3);
  if (ImGui::Begin("Log")) {
    const auto& entries = engine.log().entries();
    // The clipper steps through just the rows in view, so a long log stays cheap to draw.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(entries.size()));
    while (clipper.Step())
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        const auto& e = entries[static_cast<std::size_t>(i)];
        const ImVec4 colour = e.level == LogLevel::Error     ? ImVec4(1.0f, 0.45f, 0.4f, 1.0f)
                              : e.level == LogLevel::Warning ? ImVec4(1.0f, 0.85f, 0.4f, 1.0f)
                                                             : ImVec4(0.85f, 0.85f, 0.85f, 1.0f);
        ImGui::TextColored(colour, "%s", e.message.c_str());
      }
    // Follows new entries only while the view is at the bottom; once scrolled up, it stays put.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  }
  ImGui::End();
  ImGui::PopFont();
}

}  // namespace platform::window
