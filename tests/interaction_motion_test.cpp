// Pose motion: position, rotation and scale driven towards targets at speeds
// per second, once or back and forth with pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/transform_extend.hpp"
#include "interaction_fixture.hpp"

namespace {

using arbook::interaction::SpacebarToTriggerDemo;
using arbook::interaction::TransformExtend;
using arbook::testing::degreesBetween;
using Motion = TransformExtend::Motion;
using platform::Quat;
using platform::Vec3;

// Tests TransformExtend, which drives an object's position, rotation and scale towards targets,
// and the demo component that starts it with the space key. A test sets target, speed and loop
// fields on te, calls one of the Move methods and then ticks, checking the pose and moving() after
// the ticks. The start call records the two ends of a loop; arrival ends the motion and, in a
// loop, begins a pause, after which the next leg runs the other way. Tests choose dt so that steps
// and pauses come out as small counts of ticks.
class PoseMotion : public arbook::testing::EngineTest {
 protected:
  PoseMotion() { frames(1); }  // started; from here on the ticks move it
  void tick(int n = 1) { frames(n, dt); }

  float dt = 0.25f;
  // The order of these members matters: te is added to object, and both exist before the
  // constructor body runs its frame, so that frame starts te.
  platform::SceneObject& object = make("Mover");
  TransformExtend& te = add<TransformExtend>(object);
};

TEST_F(PoseMotion, TuningValuesDefaultToZeroAndFalse) {
  for (const platform::FieldInfo& f : te.classInfo().fields) {
    // Private state is registered too but cannot be set from scene data, so only the settable
    // fields are held to these defaults.
    if (!f.settable) continue;
    SCOPED_TRACE(f.name);
    void* at = f.address(&te);
    switch (f.kind) {
      case platform::FieldKind::Number: EXPECT_EQ(*static_cast<float*>(at), 0.0f); break;
      case platform::FieldKind::Flag: EXPECT_FALSE(*static_cast<bool*>(at)); break;
      case platform::FieldKind::Vector: EXPECT_EQ(*static_cast<Vec3*>(at), Vec3(0.0f)); break;
      // A settable field of another kind fails here, so a new kind needs a case of its own rather
      // than being passed over.
      default: ADD_FAILURE() << "unexpected field kind";
    }
  }
}

// ---------------------------------------------------------------- position

struct PositionCase {
  const char* name;
  Vec3 start, target;
  float speed, dt;
  // The distance divided by speed * dt, rounded up, and at least 1, since even a motion that
  // starts on its target needs a tick to notice it.
  int ticksToArrive;
};

class PositionMotion : public PoseMotion, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionMotion, StepsAtSpeedTimesFrameTimeAndLandsOnTheTargetWithoutOvershoot) {
  const PositionCase& c = GetParam();
  dt = c.dt;
  object.setPosition(c.start);
  te.positionTarget = c.target;
  te.positionSpeed = c.speed;
  te.MovePosition();
  const float total = glm::distance(c.start, c.target);
  for (int i = 1; i <= c.ticksToArrive; ++i) {
    SCOPED_TRACE(i);
    // Checked before every tick, so a motion that arrives too early fails as surely as one that
    // arrives too late.
    ASSERT_TRUE(te.moving(Motion::Position));
    tick();
    const float done = glm::distance(c.start, object.position());
    EXPECT_LE(done, total + 1e-6f);
    // The last step is left out because it may be shorter: LastStepShorter goes 0.4, 0.8 and then
    // 1.0, not 1.2.
    if (i < c.ticksToArrive) {
      EXPECT_NEAR(done, c.speed * c.dt * static_cast<float>(i), 1e-4f);
    }
  }
  EXPECT_FALSE(te.moving(Motion::Position));
  EXPECT_LT(glm::distance(object.position(), c.target), 1e-5f);
  // End 0 is where the object stood at the start call and end 1 is the target; a loop runs between
  // these two.
  EXPECT_EQ(te.loopEnds(Motion::Position)[0], c.start);
  EXPECT_EQ(te.loopEnds(Motion::Position)[1], c.target);
}

// Both diagonal cases cover a distance of 3, the root of 1 + 4 + 4: steps of 0.5 need 6 ticks and
// steps of 0.25 need 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionMotion,
    ::testing::Values(PositionCase{"AlongX", Vec3(0), Vec3(1, 0, 0), 2.0f, 0.1f, 5},
                      PositionCase{"Diagonal", Vec3(1, 1, 1), Vec3(2, 3, 3), 1.0f, 0.5f, 6},
                      PositionCase{"ShortFrames", Vec3(1, 1, 1), Vec3(2, 3, 3), 1.0f, 0.25f, 12},
                      PositionCase{"LastStepShorter", Vec3(0), Vec3(0, 0, -1), 0.8f, 0.5f, 3},
                      PositionCase{"AlreadyThere", Vec3(4, 5, 6), Vec3(4, 5, 6), 1.0f, 0.1f, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PoseMotion, PositionWithinAThousandthArrivesWhereItIs) {
  te.positionTarget = Vec3(0.0005f, 0.0f, 0.0f);
  te.MovePosition();  // speed 0: it cannot move, but it is close enough
  tick();
  EXPECT_FALSE(te.moving(Motion::Position));
  // Arrival within the tolerance does not snap: the object stays at 0 and is not put on 0.0005.
  EXPECT_EQ(object.position(), Vec3(0.0f));
}

// ---------------------------------------------------------------- rotation

TEST_F(PoseMotion, RotationTurnsAtSpeedAlongTheShorterArcAndEndsOnTheTarget) {
  const Quat start = platform::quatFromEuler(Vec3(0.0f, 30.0f, 0.0f));
  object.setRotation(start);
  // From 30 up to 300 is 270 degrees, but down through 0 it is only 90, which at 45 * 0.5 = 22.5
  // degrees a tick takes four ticks.
  te.rotationTarget = Vec3(0.0f, 300.0f, 0.0f);  // 90 degrees the short way round
  te.rotationSpeed = 45.0f;
  dt = 0.5f;
  te.MoveRotation();
  // The ends of a rotation are kept as Euler angles, and different angles can mean the same
  // rotation, so they are compared as quaternions.
  EXPECT_LT(degreesBetween(platform::quatFromEuler(te.loopEnds(Motion::Rotation)[0]), start), 1e-3f);
  const Quat goal = platform::quatFromEuler(te.rotationTarget);
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(te.moving(Motion::Rotation));
    tick();
    EXPECT_NEAR(degreesBetween(object.rotation(), start), 22.5f * static_cast<float>(i), 0.02f);
    // Together with the line above this pins the path: the angle from the start and the angle to
    // the goal add up to 90 only on the short arc between them.
    EXPECT_NEAR(degreesBetween(object.rotation(), goal), 90.0f - 22.5f * static_cast<float>(i), 0.02f);
  }
  EXPECT_FALSE(te.moving(Motion::Rotation));
  EXPECT_LT(degreesBetween(object.rotation(), goal), 1e-3f);
}

TEST_F(PoseMotion, RotationCloserThanTheAngleMeasureArrivesAtOnce) {
  te.rotationTarget = Vec3(0.0f, 0.1f, 0.0f);
  te.MoveRotation();  // speed 0, but the angle measure already reads 0
  tick();
  EXPECT_FALSE(te.moving(Motion::Rotation));
  // The 0.1 degree left over would fail this bound, so here arrival does put the object on the
  // target, unlike a position within its tolerance.
  EXPECT_LT(degreesBetween(object.rotation(), platform::quatFromEuler(te.rotationTarget)), 1e-3f);
}

TEST_F(PoseMotion, ASpeedOfZeroNeverArrivesAndLaterStartCallsAreIgnored) {
  te.positionTarget = Vec3(1.0f, 0.0f, 0.0f);
  te.rotationTarget = Vec3(0.0f, 90.0f, 0.0f);
  te.MovePosition();
  te.MoveRotation();
  tick(20);
  EXPECT_TRUE(te.moving(Motion::Position));
  EXPECT_TRUE(te.moving(Motion::Rotation));
  EXPECT_EQ(object.position(), Vec3(0.0f));
  EXPECT_LT(degreesBetween(object.rotation(), Quat(1, 0, 0, 0)), 1e-4f);

  // New values for both the place and the target, so that a start call wrongly accepted would show
  // up in the recorded ends below.
  object.setPosition(Vec3(0.0f, 2.0f, 0.0f));
  te.positionTarget = Vec3(5.0f);
  te.MoveAll();  // position and rotation are still moving: only scale starts
  EXPECT_EQ(te.loopEnds(Motion::Position)[0], Vec3(0.0f));
  // The recorded end is still the old target, although the field already holds (5, 5, 5).
  EXPECT_EQ(te.loopEnds(Motion::Position)[1], Vec3(1.0f, 0.0f, 0.0f));
  EXPECT_TRUE(te.moving(Motion::Scale));
}

// ---------------------------------------------------------------- scale

struct ScaleCase {
  const char* name;
  float start, target, speed;
  // The number of values is also the number of ticks the motion must last.
  std::vector<float> values;  // the axis after each tick; the last one ends the motion
};

class ScaleMotion : public PoseMotion, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleMotion, EachAxisStepsTowardsItsTargetAndEndsExactlyOnIt) {
  const ScaleCase& c = GetParam();
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(testing::Message() << "axis " << axis);
    // The other two axes already stand on their target of 7 and have speed 0, so a change in them
    // can only be an error.
    Vec3 s(7.0f), target(7.0f), speed(0.0f);
    s[axis] = c.start;
    target[axis] = c.target;
    speed[axis] = c.speed;  // dt 0.25: one step is speed / 4
    object.setLocalScale(s);
    te.scaleTarget = target;
    te.scaleSpeed = speed;
    te.MoveScale();
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(te.moving(Motion::Scale));
      tick();
      s[axis] = c.values[i];
      EXPECT_EQ(object.localScale(), s) << "the other axes, at speed 0, keep their value";
    }
    // The next axis reuses the same te, and a start call is ignored while the motion still runs,
    // so it has to be over here.
    EXPECT_FALSE(te.moving(Motion::Scale));
  }
}

// A step is always the full 0.5 unless it would cross the target from where the axis stands after
// the first one. OvershootsOnceAndComesBack goes from 1.0 past 1.2 to 1.5, and the step back then
// ends on 1.2. OnTargetStepsDownThenBack shows that even an axis already at its target leaves it
// for one tick.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleMotion,
    ::testing::Values(ScaleCase{"Grows", 1.0f, 2.0f, 2.0f, {1.5f, 2.0f}},
                      ScaleCase{"Shrinks", 3.0f, 1.0f, 2.0f, {2.5f, 2.0f, 1.5f, 1.0f}},
                      ScaleCase{"FirstStepLandsOnIt", 1.0f, 1.5f, 2.0f, {1.5f}},
                      ScaleCase{"OvershootsOnceAndComesBack", 1.0f, 1.2f, 2.0f, {1.5f, 1.2f}},
                      ScaleCase{"OnTargetStepsDownThenBack", 2.0f, 2.0f, 2.0f, {1.5f, 2.0f}},
                      ScaleCase{"OvershootsDownwards", 3.0f, 2.8f, 2.0f, {2.5f, 2.8f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PoseMotion, ScaleEndsInTheTickItsLastMovingAxisArrives) {
  object.setLocalScale(Vec3(1.0f));
  te.scaleTarget = Vec3(2.0f, 1.5f, 9.0f);
  te.scaleSpeed = Vec3(2.0f, 2.0f, -1.0f);  // z never scales
  te.MoveScale();
  tick();
  // y has arrived after one step and must then rest at 1.5 while x goes on; z, with its negative
  // speed, neither moves nor holds up the end.
  EXPECT_EQ(object.localScale(), Vec3(1.5f, 1.5f, 1.0f));
  EXPECT_TRUE(te.moving(Motion::Scale));
  tick();
  EXPECT_EQ(object.localScale(), Vec3(2.0f, 1.5f, 1.0f));
  EXPECT_FALSE(te.moving(Motion::Scale));
}

TEST_F(PoseMotion, ScaleWithNoAxisAboveZeroEndsInTheNextTickAndItsLoopChangesNothing) {
  object.setLocalScale(Vec3(1.0f, 2.0f, 3.0f));
  te.scaleTarget = Vec3(5.0f);
  te.scaleSpeed = Vec3(0.0f, -2.0f, 0.0f);
  te.MoveScale();
  ASSERT_TRUE(te.moving(Motion::Scale));
  tick();
  EXPECT_FALSE(te.moving(Motion::Scale));

  te.loopScale = true;
  te.loopScaleInterval = 0.5f;
  te.MoveScale();
  int legs = 0;  // each leg starts the motion, which ends in the next tick
  for (int i = 0; i < 12; ++i) {
    tick();
    // The pause of 0.5 s is two ticks, so a leg takes three: the motion ends in tick 1 and starts
    // again at the end of ticks 3, 6, 9 and 12, which makes four. The start made by MoveScale
    // itself is not counted, as it is over after the first tick.
    legs += te.moving(Motion::Scale) ? 1 : 0;
  }
  EXPECT_EQ(legs, 4);
  EXPECT_EQ(object.localScale(), Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_TRUE(failures.failures.empty());
}

// ---------------------------------------------------------------- loops

TEST_F(PoseMotion, ALoopRunsMainToTargetAndBackWithAPauseAtEachEnd) {
  dt = 0.1f;
  te.positionTarget = Vec3(1.0f, 0.0f, 0.0f);
  te.positionSpeed = 10.0f;  // one tick per leg
  te.loopPosition = true;
  te.loopPositionInterval = 0.5f;  // five ticks
  te.MovePosition();
  // One character per tick: 't' at the target end, 'm' at the main end.
  std::string ends;
  for (int i = 0; i < 24; ++i) {
    tick();
    // The comparison is exact, so a tick that leaves the object between the ends, or a hair off
    // one, shows as '?'.
    ends += object.position().x == 1.0f ? 't' : object.position().x == 0.0f ? 'm' : '?';
  }
  // Each run of six is the tick of arrival and the five of the pause; the next leg starts as the
  // pause ends but first moves in the tick after.
  EXPECT_EQ(ends, "tttttt" "mmmmmm" "tttttt" "mmmmmm");
  // After the pause at the target end the field held the main end; now,
  // after the pause at the main end, the target end again.
  EXPECT_EQ(te.positionTarget, Vec3(1.0f, 0.0f, 0.0f));
  // Index 0 goes with the target end in the field and index 1 with the main end; both change when
  // a pause ends, not on arrival.
  EXPECT_EQ(te.loopIndex(Motion::Position), 0);
  tick(6);
  EXPECT_EQ(te.positionTarget, Vec3(0.0f));
  EXPECT_EQ(te.loopIndex(Motion::Position), 1);
}

TEST_F(PoseMotion, EveryKindLoopsOnItsOwn) {
  dt = 0.1f;
  object.setLocalScale(Vec3(1.0f));
  te.positionTarget = Vec3(0.0f, 1.0f, 0.0f);
  te.positionSpeed = 10.0f;
  te.loopPosition = true;
  te.loopPositionInterval = 0.2f;
  te.rotationTarget = Vec3(0.0f, 90.0f, 0.0f);
  te.rotationSpeed = 900.0f;
  te.loopRotation = true;
  te.loopRotationInterval = 0.3f;
  te.scaleTarget = Vec3(2.0f, 1.0f, 1.0f);
  te.scaleSpeed = Vec3(10.0f, 0.0f, 0.0f);
  te.loopScale = true;
  te.loopScaleInterval = 0.4f;
  te.MoveAll();
  // Taken before the first tick, since a loop puts the other end into its target field after a
  // pause.
  const Quat turned = platform::quatFromEuler(te.rotationTarget);
  std::string pos, rot, scale;
  for (int i = 0; i < 10; ++i) {
    tick();
    pos += object.position().y == 1.0f ? 't' : 'm';
    rot += degreesBetween(object.rotation(), turned) < 1e-3f ? 't' : 'm';
    scale += object.localScale().x == 2.0f ? 't' : 'm';
  }
  // Every leg takes one tick, so the period is that tick plus the pause: 1 + 2 here, then 1 + 3
  // and 1 + 4 for the others.
  EXPECT_EQ(pos, "tttmmmtttm");    // a leg every third tick
  EXPECT_EQ(rot, "ttttmmmmtt");    // every fourth
  EXPECT_EQ(scale, "tttttmmmmm");  // every fifth
}

TEST_F(PoseMotion, ALoopingRotationComesBackToTheRotationItStartedFrom) {
  dt = 0.1f;
  const Quat start = platform::quatFromEuler(Vec3(10.0f, 200.0f, 5.0f));
  object.setRotation(start);
  te.rotationTarget = Vec3(0.0f, 90.0f, 0.0f);
  // 300 degrees a tick is more than the longest possible arc of 180, so each leg lands in a single
  // tick.
  te.rotationSpeed = 3000.0f;
  te.loopRotation = true;
  te.loopRotationInterval = 0.1f;
  te.MoveRotation();
  tick();
  EXPECT_LT(degreesBetween(object.rotation(), platform::quatFromEuler(Vec3(0.0f, 90.0f, 0.0f))), 1e-3f);
  tick(2);  // pause, then back
  EXPECT_FALSE(te.moving(Motion::Rotation));
  // The bound is ten times wider than on the way out, as the start went through Euler angles and
  // back.
  EXPECT_LT(degreesBetween(object.rotation(), start), 1e-2f);
}

TEST_F(PoseMotion, AStartCallDuringAPauseLoopsBetweenTwoEqualEnds) {
  dt = 0.1f;
  te.positionTarget = Vec3(1.0f, 0.0f, 0.0f);
  te.positionSpeed = 10.0f;
  te.loopPosition = true;
  te.loopPositionInterval = 0.5f;
  te.MovePosition();
  tick(2);  // arrived at the target end, pausing
  ASSERT_FALSE(te.moving(Motion::Position));
  const int index = te.loopIndex(Motion::Position);
  // Accepted because a pausing motion does not count as moving. It takes the present position as
  // the new main end while the field still holds the target, so both ends become (1, 0, 0) and the
  // old main end at 0 is lost.
  te.MovePosition();
  EXPECT_EQ(te.loopEnds(Motion::Position)[0], Vec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(te.loopEnds(Motion::Position)[1], Vec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(te.loopIndex(Motion::Position), index) << "a start call keeps the loop index";
  // Thirty ticks span several pauses of five, so a leg back to the old main end would be seen.
  for (int i = 0; i < 30; ++i) {
    tick();
    ASSERT_EQ(object.position(), Vec3(1.0f, 0.0f, 0.0f)) << "tick " << i;
  }
  EXPECT_TRUE(failures.failures.empty());
}

TEST_F(PoseMotion, RemovingTheObjectDuringAPauseEndsItsLegs) {
  dt = 0.1f;
  te.positionTarget = Vec3(1.0f, 0.0f, 0.0f);
  te.positionSpeed = 10.0f;
  te.loopPosition = true;
  te.loopPositionInterval = 0.3f;
  te.MovePosition();
  tick();
  // The motion arrived in that one tick, so the single routine is the pause that waits to start
  // the next leg.
  ASSERT_EQ(engine.routineCount(), 1u);
  engine.remove(&object);
  // Five ticks outlast the pause of three, so a leg left behind would have tried to move the
  // removed object by now.
  tick(5);
  EXPECT_EQ(engine.routineCount(), 0u);
  EXPECT_TRUE(failures.failures.empty());
}

// ---------------------------------------------------------------- demo driver

TEST_F(PoseMotion, TheSpaceKeyStartsEveryMotionOfTheDemoTarget) {
  auto& demo = add<SpacebarToTriggerDemo>(make("Demo"));
  demo.te.set(&te);
  te.positionTarget = Vec3(1.0f);
  te.positionSpeed = 1.0f;
  tick(3);
  // Three ticks without the key show that the demo does not start the motions by itself.
  EXPECT_FALSE(te.moving(Motion::Position));
  next().keysDown[static_cast<int>(platform::Key::Space)] = true;
  tick();
  EXPECT_TRUE(te.moving(Motion::Position));
  // Rotation already stands on its target and scale has speed 0, so either would end in its first
  // tick of motion. That both still move shows the demo started them after te had ticked in this
  // frame.
  EXPECT_TRUE(te.moving(Motion::Rotation));
  EXPECT_TRUE(te.moving(Motion::Scale));

  demo.te.set(nullptr);
  next().keysDown[static_cast<int>(platform::Key::Space)] = true;
  tick();
  // Exactly one failure, which names the demo's empty slot; the assert also guards the indexing
  // below.
  ASSERT_EQ(failures.failures.size(), 1u);
  EXPECT_EQ(failures.failures[0].className, "SpacebarToTriggerDemo");
  EXPECT_EQ(failures.failures[0].slot, "te");
}

}  // namespace
