#pragma once
// Putting a model back where it began: its pose is noted once, when it is
// first shown, and a reset restores it.
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/math.hpp"

namespace arbook::interaction {

// Takes the model's pose once, when the component starts (for a model hidden
// at load, the first time it is shown), and restores it on OnReset: world
// position, world rotation and local scale.
class ResetCSharp : public platform::Component {
  ARBOOK_CLASS(ResetCSharp)

 public:
  // Logs "Resetting original position", then restores the starting pose.
  void OnReset();

 private:
  void onStart() override;

  platform::Vec3 startPos{0.0f};
  platform::Quat startRot{1.0f, 0.0f, 0.0f, 0.0f};
  platform::Vec3 startScale{1.0f};
};

// Copies one object's pose onto another.
class ResetScaleAndPosition : public platform::Component {
  ARBOOK_CLASS(ResetScaleAndPosition)

 public:
  // `target` takes the world position, then the local scale, then the world
  // rotation of `original`.
  void Apply(platform::SceneObject& target, const platform::SceneObject& original);
};

}  // namespace arbook::interaction
