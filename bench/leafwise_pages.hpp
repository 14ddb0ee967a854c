#pragma once
// The page anchors of a loaded book scene, in the order of its "Pages" object.
#include <vector>

#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"

inline std::vector<platform::PageAnchor*> bookAnchors(platform::Engine& engine) {
  std::vector<platform::PageAnchor*> out;
  for (platform::SceneObject* page : engine.find("Pages")->children())
    out.push_back(page->getComponent<platform::PageAnchor>());
  return out;
}
