#pragma once
// The narrow side of the engine that the scene builder sees.
#include <string>
#include <vector>

namespace platform {

class Component;
class Engine;
class SceneObject;
struct ClassInfo;

// What the builder needs of the engine: objects and components made for a
// scene that is not running yet, and their end when the build fails.
class SceneStaging {
 public:
  // A new object under `parent` (or a top-level one of scene `sceneId`),
  // outside the running scene until the engine lets it join.
  virtual SceneObject& stageObject(std::string name, SceneObject* parent, int sceneId) = 0;
  // A component of class `info` on a staged object, without its companions.
  virtual Component& stageComponent(SceneObject& object, const ClassInfo& info) = 0;
  // Adds the companions that the components on `object` require and it lacks.
  virtual void stageRequired(SceneObject& object) = 0;
  // Ends staged objects, with their children, that will never join.
  virtual void discardStaged(const std::vector<SceneObject*>& roots) = 0;
  // The engine the objects will join, for field readers that need it.
  virtual Engine* stagingEngine() = 0;

 protected:
  ~SceneStaging() = default;
};

}  // namespace platform
