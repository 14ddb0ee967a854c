#pragma once
// The page anchors of a loaded book scene, in the order of its "Pages" object,
// and the poses the frame benchmarks give them.
#include <cstddef>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"

inline std::vector<platform::PageAnchor*> bookAnchors(platform::Engine& engine) {
  std::vector<platform::PageAnchor*> out;
  for (platform::SceneObject* page : engine.find("Pages")->children())
    out.push_back(page->getComponent<platform::PageAnchor>());
  return out;
}

// Every page posed for one frame: on alternate frames (`flip`) shifted a
// little and tilted, each of a book's 61 pages at its own distance.
inline void poseEveryPage(platform::ScriptedTracker& tracker, const std::vector<platform::PageAnchor*>& pages,
                          bool flip) {
  static const platform::Quat level(1, 0, 0, 0);
  static const platform::Quat tilted = platform::quatFromEuler(platform::Vec3(4.0f, 5.0f, 4.0f));
  for (std::size_t i = 0; i < pages.size(); ++i)
    tracker.pose(*pages[i], platform::Vec3(flip ? 0.1f : 0.0f, 0.0f, 0.5f + 0.01f * static_cast<float>(i % 61)),
                 flip ? tilted : level);
}
