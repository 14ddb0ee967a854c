#pragma once
// Pose motion: drives the object it sits on towards a target position,
// rotation and local scale, each kind at its own per-second speed, once per
// start call or back and forth between its two ends with a pause at each end.
//
// Position, rotation and scale are three independent motions. Each has a
// start call (MovePosition, MoveRotation, MoveScale; MoveAll makes all
// three), a "moving" flag the frame tick steps while it is set, a pair of loop
// ends recorded by the start call (0: where the object was, 1: the target
// field) and a loop index that flips at every arrival of a looping motion.
// After an arrival with the loop switch on, a loop-leg routine waits the
// kind's interval, writes the other end into the public target field and
// sets the moving flag again.
//
// Other components hold one through platform::ComponentSlot<TransformExtend>
// and call MoveAll() when their page is shown.
#include <array>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/routine.hpp"

namespace arbook::interaction {

class TransformExtend : public platform::Component {
  ARBOOK_CLASS(TransformExtend)

 public:
  // ---- Animate & Movement
  platform::Vec3 positionTarget{0.0f};  // world position to move to
  platform::Vec3 rotationTarget{0.0f};  // world rotation to turn to, Euler degrees
  platform::Vec3 scaleTarget{0.0f};     // local scale to grow or shrink to
  // ---- Speeds (per second of game time)
  float positionSpeed = 0.0f;          // units per second
  float rotationSpeed = 0.0f;          // degrees per second
  platform::Vec3 scaleSpeed{0.0f};     // per axis; an axis at 0 or below is never scaled
  // ---- Loops (pauses in seconds before each further leg)
  bool loopPosition = false;
  float loopPositionInterval = 0.0f;
  bool loopRotation = false;
  float loopRotationInterval = 0.0f;
  bool loopScale = false;
  float loopScaleInterval = 0.0f;

  // Start calls. A kind that is moving ignores its start call; a kind that is
  // idle or pausing records its two ends and moves again.
  void MovePosition();
  void MoveRotation();
  void MoveScale();
  void MoveAll();

  // Read-only views of the motion state, for tests and tools.
  enum class Motion { Position, Rotation, Scale };
  bool moving(Motion m) const;
  int loopIndex(Motion m) const;
  // The two loop ends the last start call recorded: [0] main, [1] target.
  const std::array<platform::Vec3, 2>& loopEnds(Motion m) const;

 private:
  // One axis of the scale motion: its moving flag and its approach direction.
  struct ScaleAxis {
    int index;
    bool TransformExtend::*animate;
    bool TransformExtend::*bigger;
    bool TransformExtend::*biggerChecked;
  };
  // What a loop leg of one kind reads and writes.
  struct LoopKind {
    const char* routineName;
    float TransformExtend::*interval;
    std::array<platform::Vec3, 2> TransformExtend::*ends;
    int TransformExtend::*index;
    platform::Vec3 TransformExtend::*target;
    bool TransformExtend::*animate;
  };
  static const std::array<ScaleAxis, 3> kScaleAxes;
  static const LoopKind kPositionLoop;
  static const LoopKind kRotationLoop;
  static const LoopKind kScaleLoop;

  void onTick() override;
  void stepPosition();
  void stepRotation();
  void stepScaleAxis(const ScaleAxis& axis);
  void armScaleAxes();
  void arrive(const LoopKind& kind, bool loops, platform::Routine (TransformExtend::*leg)());
  platform::Routine loopLeg(const LoopKind& kind);
  platform::Routine positionLoopLeg();
  platform::Routine rotationLoopLeg();
  platform::Routine scaleLoopLeg();

  bool animateRot = false;
  bool animatePos = false;
  bool animateScale = false;
  bool animateScaleX = false;
  bool animateScaleY = false;
  bool animateScaleZ = false;
  bool biggerX = false;
  bool biggerCheckedX = false;
  bool biggerY = false;
  bool biggerCheckedY = false;
  bool biggerZ = false;
  bool biggerCheckedZ = false;
  std::array<platform::Vec3, 2> posLoopDests{};
  int posLoopIndex = 0;
  std::array<platform::Vec3, 2> rotLoopAngles{};
  int rotLoopIndex = 0;
  std::array<platform::Vec3, 2> scaleLoopValues{};
  int scaleLoopIndex = 0;
};

// Demo driver: the space key starts every motion of the TransformExtend in `te`.
class SpacebarToTriggerDemo : public platform::Component {
  ARBOOK_CLASS(SpacebarToTriggerDemo)

 public:
  platform::ComponentSlot<TransformExtend> te;

 private:
  void onTick() override;
};

}  // namespace arbook::interaction
