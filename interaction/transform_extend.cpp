/*
 * Moves an object's position, rotation and scale towards their targets, one step per tick. Start
 * calls and loop legs only set targets and moving flags; the tick does all the moving and clears a
 * flag on arrival. When a motion loops, its arrival hands control to a routine, which sets the
 * flag again after the pause and so hands control back to the tick. The three kinds share one leg
 * body and the three scale axes one step function, both working through tables of member pointers.
 */
#include "interaction/transform_extend.hpp"

#include <cmath>

#include "platform/runtime/engine.hpp"

namespace arbook::interaction {

using platform::Quat;
using platform::Vec3;

namespace {

// Arrival tolerances of the position and rotation motions.
constexpr float kPositionArrival = 0.001f;  // world units
constexpr float kRotationArrival = 0.001f;  // degrees
// The dot product of two unit quaternions is the cosine of half the angle between them, so this
// limit is about 0.16 degrees: acos(0.999999) is roughly 0.00141 radians, doubled 0.0028.
constexpr float kSameRotation = 0.999999f;  // |dot| above this counts as no angle at all

// Angle in degrees between two unit rotations; 0 when they are as good as equal.
float angleBetween(const Quat& a, const Quat& b) {
  // A quaternion and its negation are the same rotation, hence the absolute value. Rounding can
  // push the dot product slightly above 1, where acos would give NaN, hence the cap.
  const float c = std::fmin(std::fabs(glm::dot(a, b)), 1.0f);
  return c > kSameRotation ? 0.0f : std::acos(c) * 2.0f * platform::kRadToDeg;
}

}  // namespace

using TE = TransformExtend;

// The three scale axes step alike: axis, moving flag, approach side, side decided.
const std::array<TE::ScaleAxis, 3> TE::kScaleAxes{{
    {0, &TE::animateScaleX, &TE::biggerX, &TE::biggerCheckedX},
    {1, &TE::animateScaleY, &TE::biggerY, &TE::biggerCheckedY},
    {2, &TE::animateScaleZ, &TE::biggerZ, &TE::biggerCheckedZ},
}};

// The three loop legs likewise: routine, pause, ends, index, target field, moving flag.
const TE::LoopKind TE::kPositionLoop{"positionLoopLeg", &TE::loopPositionInterval, &TE::posLoopDests,
                                     &TE::posLoopIndex,  &TE::positionTarget,       &TE::animatePos};
const TE::LoopKind TE::kRotationLoop{"rotationLoopLeg", &TE::loopRotationInterval, &TE::rotLoopAngles,
                                     &TE::rotLoopIndex,  &TE::rotationTarget,       &TE::animateRot};
const TE::LoopKind TE::kScaleLoop{"scaleLoopLeg",       &TE::loopScaleInterval, &TE::scaleLoopValues,
                                  &TE::scaleLoopIndex,  &TE::scaleTarget,       &TE::animateScale};

void TransformExtend::bind(platform::ClassBuilder<TransformExtend>& b) {
  b.field("positionTarget", &TransformExtend::positionTarget)
      .field("rotationTarget", &TransformExtend::rotationTarget)
      .field("scaleTarget", &TransformExtend::scaleTarget)
      .field("positionSpeed", &TransformExtend::positionSpeed)
      .field("rotationSpeed", &TransformExtend::rotationSpeed)
      .field("scaleSpeed", &TransformExtend::scaleSpeed)
      .field("loopPosition", &TransformExtend::loopPosition)
      .field("loopPositionInterval", &TransformExtend::loopPositionInterval)
      .field("loopRotation", &TransformExtend::loopRotation)
      .field("loopRotationInterval", &TransformExtend::loopRotationInterval)
      .field("loopScale", &TransformExtend::loopScale)
      .field("loopScaleInterval", &TransformExtend::loopScaleInterval);
  b.state("animateRot", &TransformExtend::animateRot)
      .state("animatePos", &TransformExtend::animatePos)
      .state("animateScale", &TransformExtend::animateScale)
      .state("animateScaleX", &TransformExtend::animateScaleX)
      .state("animateScaleY", &TransformExtend::animateScaleY)
      .state("animateScaleZ", &TransformExtend::animateScaleZ)
      .state("biggerX", &TransformExtend::biggerX)
      .state("biggerCheckedX", &TransformExtend::biggerCheckedX)
      .state("biggerY", &TransformExtend::biggerY)
      .state("biggerCheckedY", &TransformExtend::biggerCheckedY)
      .state("biggerZ", &TransformExtend::biggerZ)
      .state("biggerCheckedZ", &TransformExtend::biggerCheckedZ)
      .state("posLoopDests", &TransformExtend::posLoopDests)
      .state("posLoopIndex", &TransformExtend::posLoopIndex)
      .state("rotLoopAngles", &TransformExtend::rotLoopAngles)
      .state("rotLoopIndex", &TransformExtend::rotLoopIndex)
      .state("scaleLoopValues", &TransformExtend::scaleLoopValues)
      .state("scaleLoopIndex", &TransformExtend::scaleLoopIndex);
  b.handler("MovePosition", &TransformExtend::MovePosition)
      .handler("MoveRotation", &TransformExtend::MoveRotation)
      .handler("MoveScale", &TransformExtend::MoveScale)
      .handler("MoveAll", &TransformExtend::MoveAll);
  // The names come from the same LoopKind constants that the tick passes to startRoutine, so the
  // two uses cannot drift apart.
  b.routine(kPositionLoop.routineName, &TransformExtend::positionLoopLeg)
      .routine(kRotationLoop.routineName, &TransformExtend::rotationLoopLeg)
      .routine(kScaleLoop.routineName, &TransformExtend::scaleLoopLeg);
}

// ---------------------------------------------------------------- start calls

void TransformExtend::MovePosition() {
  // A second call in mid-motion must not get through: it would record the halfway point as end 0
  // of the loop.
  if (animatePos) return;
  posLoopDests[0] = object().position();
  posLoopDests[1] = positionTarget;
  animatePos = true;
}

void TransformExtend::MoveRotation() {
  if (animateRot) return;
  // Kept as Euler degrees, not as a quaternion, because the loop leg copies this end into
  // rotationTarget, which has that form.
  rotLoopAngles[0] = object().eulerAngles();
  rotLoopAngles[1] = rotationTarget;
  animateRot = true;
}

void TransformExtend::MoveScale() {
  if (animateScale) return;
  scaleLoopValues[0] = object().localScale();
  scaleLoopValues[1] = scaleTarget;
  armScaleAxes();
}

void TransformExtend::MoveAll() {
  MovePosition();
  MoveRotation();
  MoveScale();
}

// Used by both the start call and the loop leg, because arrival clears the axis flags one by one
// and each new motion has to set them again. A scaleSpeed of (1, 0, 2) arms X and Z and leaves Y
// as it is.
void TransformExtend::armScaleAxes() {
  // Only axes with a speed above 0 ever move; the motion as a whole runs
  // regardless, and ends in the next tick when no axis moves.
  for (const ScaleAxis& axis : kScaleAxes) this->*axis.animate = scaleSpeed[axis.index] > 0.0f;
  animateScale = true;
}

// ---------------------------------------------------------------- frame tick

void TransformExtend::onTick() {
  // The motions are tested separately, so all three can advance in the same frame.
  if (animatePos) stepPosition();
  if (animateRot) stepRotation();
  if (animateScale) {
    for (const ScaleAxis& axis : kScaleAxes)
      if (this->*axis.animate) stepScaleAxis(axis);
    // The scale motion ends only when its slowest axis has arrived, so axes with different speeds
    // still share one pause and start the next leg together.
    if (!animateScaleX && !animateScaleY && !animateScaleZ) {
      // Cleared before the routine starts, since the leg sets this same flag again.
      animateScale = false;
      if (loopScale) {
        scaleLoopIndex = 1 - scaleLoopIndex;
        startRoutine(scaleLoopLeg(), kScaleLoop.routineName);
      }
    }
  }
}

void TransformExtend::stepPosition() {
  platform::SceneObject& o = object();
  const float m = positionSpeed * engine().deltaTime();
  const Vec3 p = o.position();
  // Taken from the current position each tick, so a target changed in mid-motion is followed from
  // the next step on.
  const Vec3 v = positionTarget - p;
  const float q = glm::dot(v, v);
  // Never past the target: the last step lands on it.
  const bool reaches = q == 0.0f || (m >= 0.0f && q <= m * m);
  // With 0.3 units to go and m = 0.1, the step covers a third of v; with m = 0.5 it lands on the
  // target. The zero case avoids dividing by zero, and the sign test in `reaches` keeps a negative
  // speed from landing, because m * m loses the sign.
  o.setPosition(reaches ? positionTarget : p + v * (m / std::sqrt(q)));
  if (glm::distance(o.position(), positionTarget) <= kPositionArrival) {
    animatePos = false;
    if (loopPosition) {
      // The first arrival flips 0 to 1 and the leg returns to end 0, the recorded start; the next
      // flips 1 to 0 and the leg heads for end 1.
      posLoopIndex = 1 - posLoopIndex;
      startRoutine(positionLoopLeg(), kPositionLoop.routineName);
    }
  }
}

void TransformExtend::stepRotation() {
  platform::SceneObject& o = object();
  const float m = rotationSpeed * engine().deltaTime();
  const Quat r = o.rotation();
  const Quat g = platform::quatFromEuler(rotationTarget);
  // An angle of 0 sets the goal directly, which also avoids dividing by zero. At 90 degrees to go
  // and m = 3, the slerp fraction is 1/30.
  const float angle = angleBetween(r, g);
  // The fraction may be negative (a negative speed turns away), never above 1.
  o.setRotation(angle == 0.0f ? g : platform::slerpShortest(r, g, std::fmin(1.0f, m / angle)));
  // angleBetween gives either 0 or at least about 0.16, so this passes once the rotations count as
  // equal.
  if (angleBetween(o.rotation(), platform::quatFromEuler(rotationTarget)) <= kRotationArrival) {
    animateRot = false;
    if (loopRotation) {
      rotLoopIndex = 1 - rotLoopIndex;
      startRoutine(rotationLoopLeg(), kRotationLoop.routineName);
    }
  }
}

void TransformExtend::stepScaleAxis(const ScaleAxis& axis) {
  platform::SceneObject& o = object();
  const int i = axis.index;
  const float target = scaleTarget[i];
  const float d = scaleSpeed[i] * engine().deltaTime();
  // The direction comes from the value before the step, every tick.
  Vec3 s = o.localScale();
  // Changes one component of a freshly read scale, so steps already made on other axes this tick
  // are kept.
  s[i] = s[i] >= target ? s[i] - d : s[i] + d;
  o.setLocalScale(s);
  // Which side the axis approaches from is settled once per motion, from the
  // value after its first step; a first step past the target comes back once.
  if (!(this->*axis.biggerChecked)) {
    this->*axis.biggerChecked = true;
    this->*axis.bigger = o.localScale()[i] > target;
  }
  const float now = o.localScale()[i];
  // Example: from 1.0 to 1.25 with d = 0.5, the first step gives 1.5, so the side is "bigger" and
  // the axis has not arrived. The next step gives 1.0, which is at or below 1.25, and the axis
  // arrives.
  const bool arrived = this->*axis.bigger ? now <= target : now >= target;
  if (arrived) {
    this->*axis.animate = false;
    // Reset so that the next motion, which may come from the other side, decides its direction
    // anew.
    this->*axis.biggerChecked = false;
    Vec3 exact = o.localScale();
    // Removes the overshoot of the last step, up to d, so that repeated loops do not drift away
    // from their ends.
    exact[i] = target;
    o.setLocalScale(exact);
  }
}

// ---------------------------------------------------------------- loop legs

platform::Routine TransformExtend::loopLeg(const LoopKind& kind) {
  // `kind` is a reference used again after the wait, so it must outlive the pause; the static
  // LoopKind constants do.
  co_await platform::waitSeconds(this->*kind.interval);
  // Index 0 heads for the target end, 1 back to the main end.
  this->*kind.target = (this->*kind.ends)[this->*kind.index == 0 ? 1 : 0];
  // Compares addresses, so a copy of kScaleLoop would miss this branch and leave the axis flags
  // unset.
  if (&kind == &kScaleLoop)
    armScaleAxes();
  else
    this->*kind.animate = true;
}

// These wrappers take no arguments, so bind can register each leg by its member pointer.
platform::Routine TransformExtend::positionLoopLeg() { return loopLeg(kPositionLoop); }
platform::Routine TransformExtend::rotationLoopLeg() { return loopLeg(kRotationLoop); }
platform::Routine TransformExtend::scaleLoopLeg() { return loopLeg(kScaleLoop); }

// ---------------------------------------------------------------- views

namespace {
// Returns a reference to one of its arguments, so callers must pass objects that outlive the
// result, as the members below do.
template <class T>
const T& pick(TransformExtend::Motion m, const T& position, const T& rotation, const T& scale) {
  switch (m) {
    case TransformExtend::Motion::Position: return position;
    case TransformExtend::Motion::Rotation: return rotation;
    case TransformExtend::Motion::Scale: break;
  }
  return scale;
}
}  // namespace

bool TransformExtend::moving(Motion m) const { return pick(m, animatePos, animateRot, animateScale); }
int TransformExtend::loopIndex(Motion m) const { return pick(m, posLoopIndex, rotLoopIndex, scaleLoopIndex); }
// The reference shows the live member, so the next accepted start call changes what the caller
// sees.
const std::array<Vec3, 2>& TransformExtend::loopEnds(Motion m) const {
  return pick(m, posLoopDests, rotLoopAngles, scaleLoopValues);
}

// ---------------------------------------------------------------- demo driver

void SpacebarToTriggerDemo::bind(platform::ClassBuilder<SpacebarToTriggerDemo>& b) {
  b.field("te", &SpacebarToTriggerDemo::te);
}

void SpacebarToTriggerDemo::onTick() {
  // Pressing space in mid-motion affects only the kinds that are idle or pausing, as the others
  // return early from their start calls.
  if (engine().input().keyDown(platform::Key::Space)) te->MoveAll();
}

}  // namespace arbook::interaction
