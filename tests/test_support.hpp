#pragma once
// Shared helpers for the engine-layer tests: a journal that test components
// write into, a scratch content folder, an observer that keeps what the
// engine reports, and an engine fixture that ties them together.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "apps/arbook/cli.hpp"
#include "platform/components/engine_classes.hpp"
#include "platform/core/content.hpp"
#include "platform/core/math.hpp"
#include "platform/runtime/engine.hpp"

namespace enginetest {

// What `arbook ARGS...` gave: its exit status and both outputs.
struct CliRun {
  int status;
  std::string out, err;
};

inline CliRun runArbook(std::vector<std::string> args) {
  args.insert(args.begin(), "arbook");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = arbook::runCli(int(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

// What test components did, in order ("start:Lamp", "tick:Lamp@3", ...).
inline std::vector<std::string>& journal() {
  static std::vector<std::string> entries;
  return entries;
}
inline void note(std::string entry) { journal().push_back(std::move(entry)); }

inline std::ptrdiff_t indexOf(const std::vector<std::string>& v, std::string_view entry) {
  auto it = std::find(v.begin(), v.end(), entry);
  return it == v.end() ? -1 : it - v.begin();
}
inline long countOf(const std::vector<std::string>& v, std::string_view entry) {
  return std::count(v.begin(), v.end(), entry);
}
// Entries that start with `prefix`, in order.
inline std::vector<std::string> withPrefix(std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& e : journal())
    if (e.starts_with(prefix)) out.push_back(e);
  return out;
}

// A folder under the system's temporary directory, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("arbook-enginetest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `text` to `relative`, making folders on the way.
  std::filesystem::path write(const std::string& relative, std::string_view text) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::filesystem::path path_;
};

// A catalogue naming `scenes` (name -> file inside the folder); the first is
// the start scene.
inline std::string catalogueFor(const std::vector<std::pair<std::string, std::string>>& scenes) {
  nlohmann::json j;
  j["start"] = scenes.front().first;
  j["scenes"] = nlohmann::json::object();
  for (const auto& [name, file] : scenes) j["scenes"][name] = file;
  return j.dump(2);
}

// Keeps what the engine reports to its observers.
class Recorder : public platform::EngineObserver {
 public:
  struct Write {
    std::string path;
    bool value;
    bool changed;
  };
  void onActiveWrite(const platform::SceneObject& o, bool value, bool changed) override {
    writes.push_back({o.path(), value, changed});
  }
  void onFailure(const platform::Failure& f) override { failures.push_back(f); }
  void onScene(std::string_view name) override { scenes.emplace_back(name); }
  std::vector<Write> writes;
  std::vector<platform::Failure> failures;
  std::vector<std::string> scenes;
};

// An engine with a quiet console, the engine's own classes registered, a
// recorder attached and an empty journal.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    platform::registerEngineClasses();
    engine.log().setConsole(false);
    engine.addObserver(&recorder);
    journal().clear();
  }
  ~EngineTest() override {
    engine.removeObserver(&recorder);
    journal().clear();
  }

  // Writes scene files (name -> JSON text) and a catalogue for them, loads
  // the folder and opens the first scene.
  void openScenes(const std::vector<std::pair<std::string, std::string>>& scenes) {
    std::vector<std::pair<std::string, std::string>> catalogue;
    for (const auto& [name, text] : scenes) {
      const std::string file = "scenes/" + name + ".json";
      folder.write(file, text);
      catalogue.emplace_back(name, file);
    }
    folder.write("catalogue.json", catalogueFor(catalogue));
    engine.setContent(std::make_shared<platform::Content>(platform::Content::load(folder.path())));
    engine.openScene(catalogue.front().first);
  }

  // Lines the log holds at error level.
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const auto& e : engine.log().entries())
      if (e.level == platform::LogLevel::Error) out.push_back(e.message);
    return out;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) engine.step();
  }

  ScratchFolder folder;
  platform::Engine engine;
  Recorder recorder;
};

// ---- pose comparisons

inline ::testing::AssertionResult nearVec(const platform::Vec3& is, const platform::Vec3& want, float tol = 1e-4f) {
  const float err = std::max({std::fabs(is.x - want.x), std::fabs(is.y - want.y), std::fabs(is.z - want.z)});
  if (err <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << is.x << ", " << is.y << ", " << is.z << ") is not within " << tol
                                       << " of (" << want.x << ", " << want.y << ", " << want.z << ")";
}

// Angle in degrees between two rotations (q and -q are the same rotation).
// Measured by the chord between the unit quaternions, which stays accurate for
// nearly equal rotations where an arc cosine of their dot product would not.
inline double rotationGap(const platform::Quat& a, const platform::Quat& b) {
  const glm::dvec4 x = glm::normalize(glm::dvec4(a.x, a.y, a.z, a.w));
  glm::dvec4 y = glm::normalize(glm::dvec4(b.x, b.y, b.z, b.w));
  if (glm::dot(x, y) < 0.0) y = -y;
  const double chord = std::min(2.0, glm::length(x - y));
  return 4.0 * std::asin(chord / 2.0) * 180.0 / 3.14159265358979323846;
}

inline ::testing::AssertionResult sameRotation(const platform::Quat& is, const platform::Quat& want,
                                               float tolDegrees = 0.01f) {
  const double gap = rotationGap(is, want);
  if (gap <= tolDegrees) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ by " << gap << " degrees: (w " << is.w << ", x " << is.x
                                       << ", y " << is.y << ", z " << is.z << ") vs (w " << want.w << ", x "
                                       << want.x << ", y " << want.y << ", z " << want.z << ")";
}

// A turn of `degrees` about a world axis.
inline platform::Quat turn(float degrees, const platform::Vec3& axis) {
  return glm::angleAxis(degrees * platform::kDegToRad, glm::normalize(axis));
}

}  // namespace enginetest
