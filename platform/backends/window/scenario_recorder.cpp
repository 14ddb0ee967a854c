/*
 * Writes window input as scenario text, one command to a line, and holds frames back until
 * something must be written. beginFrame notes the frame, its length and its screen. The click,
 * slide, scene, pointer and input methods all end in command, which has flushFrames write the
 * frames passed and any new step or screen before the command's own line. finish writes the frames
 * still owed and moves the temporary file into place.
 */
#include "platform/backends/window/scenario_recorder.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform::window {

namespace {

// Indexed like InputState::keysDown, so the order must match it; a key past the end of this list
// is not recorded.
constexpr const char* kKeys[] = {"space", "escape", "return", "left", "right", "up", "down"};
constexpr const char* kButtons[] = {"left", "right", "middle"};

}  // namespace

std::string scenarioWord(std::string_view text) {
  if (!text.empty() && text.find_first_of(" \t#\"") == std::string_view::npos) return std::string(text);
  return fmt::format("\"{}\"", text);
}

std::string outputFileProblem(const std::filesystem::path& file) {
  std::error_code ec;
  // A bare file name has no parent path; its folder is the current one.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  if (!std::filesystem::is_directory(folder, ec)) return fmt::format("the folder {} does not exist", folder.string());
  if (std::filesystem::is_directory(file, ec)) return fmt::format("{} is a folder", file.string());
  if (::access(folder.c_str(), W_OK) != 0) return fmt::format("the folder {} cannot be written", folder.string());
  return "";
}

ScenarioRecorder::ScenarioRecorder(std::filesystem::path file, std::string_view header) : file_(std::move(file)) {
  // Beside the file, so the rename at the end stays on one file system.
  temporary_ = file_;
  // The process id keeps two programs recording to the same file out of each other's temporary.
  temporary_ += fmt::format(".{}.part", ::getpid());
  out_.open(temporary_, std::ios::out | std::ios::trunc);
  if (!out_) throw std::runtime_error(fmt::format("{}: cannot write: {}", temporary_.string(), std::strerror(errno)));
  std::size_t at = 0;
  while (at < header.size()) {
    // Without a further newline find gives npos, which min cuts to the header's end; a newline at
    // the very end adds no empty comment line.
    const std::size_t end = std::min(header.find('\n', at), header.size());
    out_ << "# " << header.substr(at, end - at) << '\n';
    at = end + 1;
  }
}

// A recording not yet finished is still saved, up to and including the frame begun.
ScenarioRecorder::~ScenarioRecorder() {
  std::string ignored;
  finish(frame_, ignored);
}

void ScenarioRecorder::beginFrame(std::uint64_t frame, float seconds, glm::ivec2 screen) {
  frame_ = frame;
  pending_ = seconds;
  pendingScreen_ = screen;
  // A change of frame length is written even when the frame brings no input,
  // so the replay keeps the same game times.
  if (seconds != step_) flushFrames();
}

// With run_ at 0 and frame 5 begun, this writes "frames 4" and sets run_ to 4, so a second command
// in frame 5 adds no frames line. Frame 5 itself runs in a later flush, after its commands.
void ScenarioRecorder::flushFrames() {
  if (finished_) return;
  // The frames before the one begun run first; then what it brings.
  if (frame_ > run_ + 1) out_ << "frames " << (frame_ - 1 - run_) << '\n';
  if (frame_ > run_ + 1) run_ = frame_ - 1;
  if (pending_ != step_ && pending_ > 0.0f) {
    // fmt writes the shortest text that reads back as the same float, so the replay gets the exact
    // length.
    out_ << "step " << fmt::format("{}", pending_) << '\n';
    step_ = pending_;
  }
  if (pendingScreen_ != screen_ && pendingScreen_.x > 0) {
    out_ << "screen " << pendingScreen_.x << ' ' << pendingScreen_.y << '\n';
    screen_ = pendingScreen_;
  }
}

void ScenarioRecorder::command(std::string_view text) {
  if (finished_) return;
  flushFrames();
  out_ << text << '\n';
}

void ScenarioRecorder::click(std::string_view path) { command("click " + scenarioWord(path)); }
void ScenarioRecorder::slide(std::string_view path, float value) {
  command(fmt::format("slide {} {}", scenarioWord(path), value));
}
void ScenarioRecorder::scene(std::string_view name) { command("scene " + scenarioWord(name)); }
void ScenarioRecorder::pointerPress(glm::vec2 s) { command(fmt::format("pointer press {} {}", s.x, s.y)); }
void ScenarioRecorder::pointerMove(glm::vec2 s) { command(fmt::format("pointer move {} {}", s.x, s.y)); }
void ScenarioRecorder::pointerRelease() { command("pointer release"); }

void ScenarioRecorder::input(const InputState& next) {
  for (const Touch& t : next.touches) {
    const bool down = touches_.count(t.id) > 0;
    switch (t.phase) {
      case TouchPhase::Began:
        command(fmt::format("touch down {} {} {}", t.id, t.position.x, t.position.y));
        touches_.insert(t.id);
        break;
      case TouchPhase::Moved:
        // A move of a touch the script does not have down is dropped.
        if (down) command(fmt::format("touch move {} {} {}", t.id, t.position.x, t.position.y));
        break;
      case TouchPhase::Ended:
      case TouchPhase::Cancelled:
        // Down and up within one frame: the script puts it down first.
        if (!down) command(fmt::format("touch down {} {} {}", t.id, t.position.x, t.position.y));
        command(fmt::format("touch {} {}", t.phase == TouchPhase::Ended ? "up" : "cancel", t.id));
        touches_.erase(t.id);
        break;
      default: break;
    }
  }
  for (std::size_t k = 0; k < next.keysDown.size() && k < std::size(kKeys); ++k)
    if (next.keysDown[k]) command(fmt::format("key {}", kKeys[k]));
  for (std::size_t b = 1; b < 3; ++b) {  // the left button comes as press and release
    // A button found held without a recorded press is put down as well.
    if (next.down[b] || (next.held[b] && !held_[b])) command(fmt::format("mouse down {}", kButtons[b]));
    if (!next.held[b] && held_[b]) command(fmt::format("mouse up {}", kButtons[b]));
    held_[b] = next.held[b];
  }
}

bool ScenarioRecorder::finish(std::uint64_t lastFrame, std::string& error) {
  if (finished_) return true;
  // One past the last, since flushFrames stops before frame_: with run_ at 4 and lastFrame 10 it
  // writes "frames 6". The two lines below keep a step or screen line from following.
  frame_ = lastFrame + 1;
  pending_ = step_;
  pendingScreen_ = screen_;
  flushFrames();
  finished_ = true;
  out_.close();
  std::error_code ec;
  // Stream errors stay set, so this one test after close also covers the writes before it.
  if (!out_) {
    error = fmt::format("{}: cannot write the recording", temporary_.string());
    std::filesystem::remove(temporary_, ec);
    return false;
  }
  std::filesystem::rename(temporary_, file_, ec);
  if (ec) {
    error = fmt::format("{}: cannot write the recording: {}", file_.string(), ec.message());
    std::filesystem::remove(temporary_, ec);
    return false;
  }
  return true;
}

}  // namespace platform::window
