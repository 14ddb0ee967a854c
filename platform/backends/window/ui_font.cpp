#include <imgui.h>

#include <filesystem>

#include "platform/backends/window/window.hpp"

namespace platform::window {

// DejaVu Sans when the system has it (the web build packs it at the same
// path), else ImGui's own, larger.
void loadUiFonts() {
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini beside the program
  io.Fonts->AddFontDefault();  // the overlay's, font 0
  constexpr const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  for (const char* path : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      io.Fonts->AddFontFromFileTTF(path, 40.0f);  // the UI's, font 1
      return;
    }
  }
  ImFontConfig big;
  big.SizePixels = 40.0f;
  io.Fonts->AddFontDefault(&big);
}

}  // namespace platform::window
