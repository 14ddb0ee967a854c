#pragma once
// A small engine for the interaction tests: objects made by code, input
// written the way the scenario driver writes it, failures recorded, and
// private state read through the names the classes register.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "interaction/pinch_scaling.hpp"
#include "platform/core/classdb.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook::testing {

class FailureLog : public platform::EngineObserver {
 public:
  void onFailure(const platform::Failure& f) override { failures.push_back(f); }
  std::vector<platform::Failure> failures;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    arbook::registerAllClasses();
    engine.log().setConsole(false);
    engine.addObserver(&failures);
  }
  ~EngineTest() override { engine.removeObserver(&failures); }

  platform::SceneObject& make(std::string name, platform::SceneObject* parent = nullptr) {
    return engine.createObject(std::move(name), parent);
  }
  template <class T>
  T& add(platform::SceneObject& o) {
    return engine.addComponent<T>(o);
  }
  void frames(int n, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) engine.step(dt);
  }

  // ---- input, as the scenario commands write it (it applies from the next frame)
  platform::InputState& next() { return engine.nextInput(); }
  void touchDown(int id, float x, float y) {
    next().touches.push_back({id, platform::TouchPhase::Began, {x, y}});
  }
  void touchMove(int id, float x, float y) {
    platform::Touch& t = touch(id);
    t.phase = platform::TouchPhase::Moved;
    t.position = {x, y};
  }
  void touchUp(int id) { touch(id).phase = platform::TouchPhase::Ended; }
  void pointerMove(float x, float y) { next().pointer = platform::Vec3(x, y, 0.0f); }
  void mouseDown(platform::MouseButton b) {
    next().held[static_cast<int>(b)] = true;
    next().down[static_cast<int>(b)] = true;
  }
  void mouseUp(platform::MouseButton b) { next().held[static_cast<int>(b)] = false; }
  // A press with the left button on `o` (as `pointer press @PATH`).
  void pressOn(platform::SceneObject& o) {
    mouseDown(platform::MouseButton::Left);
    engine.queuePress(o);
  }
  void release() {
    mouseUp(platform::MouseButton::Left);
    engine.queueRelease();
  }

  // A registered field or private state of `c`, by the name scene data and
  // failure messages use.
  template <class T>
  static T& state(platform::Component& c, std::string_view name) {
    const platform::FieldInfo* f = c.classInfo().field(name);
    if (!f) throw std::invalid_argument(c.classInfo().name + " registers no field " + std::string(name));
    return *static_cast<T*>(f->address(&c));
  }

  int errorLines() {
    int n = 0;
    for (const auto& e : engine.log().entries())
      n += e.level == platform::LogLevel::Error ? 1 : 0;
    return n;
  }

  platform::Engine engine;
  FailureLog failures;

 private:
  platform::Touch& touch(int id) {
    for (platform::Touch& t : next().touches)
      if (t.id == id) return t;
    throw std::invalid_argument("touch " + std::to_string(id) + " is not down");
  }
};

// Angle in degrees between two rotations; precise for small angles too.
inline float degreesBetween(const platform::Quat& a, const platform::Quat& b) {
  const platform::Quat d = glm::conjugate(glm::normalize(a)) * glm::normalize(b);
  return 2.0f * std::atan2(glm::length(platform::Vec3(d.x, d.y, d.z)), std::fabs(d.w)) * platform::kRadToDeg;
}

// The rotation `q` turned about its own up axis by `degrees`.
inline platform::Quat turnedAboutOwnUp(const platform::Quat& q, float degrees) {
  return q * glm::angleAxis(degrees * platform::kDegToRad, platform::Vec3(0, 1, 0));
}

}  // namespace arbook::testing
