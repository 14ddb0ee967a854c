// Rotation math: the Euler convention (z, then x, then y about the fixed
// axes), the way back from quaternions into [0, 360), the agreement of an
// object's own-axis turn with that convention, and interpolation along the
// shorter arc.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/runtime/engine.hpp"
#include "test_support.hpp"

namespace {

using enginetest::nearVec;
using enginetest::rotationGap;
using enginetest::sameRotation;
using enginetest::turn;
using platform::eulerFromQuat;
using platform::Quat;
using platform::quatFromEuler;
using platform::Vec3;

const Vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

// Smallest distance between two angles round the circle.
float angleGap(float a, float b) {
  const float d = std::fabs(std::fmod(a - b, 360.0f));
  return std::min(d, 360.0f - d);
}

TEST(EulerConvention, TheDegreeFactorIsTheOneAuthoredAnglesUse) { EXPECT_EQ(platform::kDegToRad, 0.017453292f); }

TEST(EulerConvention, AnglesApplyZThenXThenYAboutTheFixedAxes) {
  const std::vector<Vec3> table{{0, 0, 0},   {30, 0, 0},      {0, 45, 0},  {0, 0, 60},    {10, 20, 30},
                                {-15, 100, 200}, {80, -170, 45}, {89, 1, -1}, {300, 300, 300}, {45, 45, 45}};
  for (const Vec3& e : table) {
    SCOPED_TRACE(::testing::Message() << "(" << e.x << ", " << e.y << ", " << e.z << ")");
    const Quat expected = turn(e.y, kY) * turn(e.x, kX) * turn(e.z, kZ);
    EXPECT_TRUE(sameRotation(quatFromEuler(e), expected));
    EXPECT_NEAR(glm::length(quatFromEuler(e)), 1.0f, 1e-6f);
  }
}

TEST(EulerConvention, QuarterTurnsMoveTheAxesAsTheLayoutExpects) {
  struct Case {
    Vec3 euler;
    Vec3 axis;  // a direction before
    Vec3 want;  // where it ends up
  };
  for (const Case& c : {Case{{0, 90, 0}, kZ, kX}, Case{{90, 0, 0}, kZ, -kY}, Case{{0, 0, 90}, kX, kY},
                        Case{{90, 90, 0}, kX, -kZ}, Case{{0, -90, 0}, kX, kZ}, Case{{0, 180, 0}, kZ, -kZ}}) {
    SCOPED_TRACE(::testing::Message() << "(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")");
    EXPECT_TRUE(nearVec(quatFromEuler(c.euler) * c.axis, c.want, 1e-5f));
  }
  EXPECT_TRUE(nearVec(platform::forwardOf(quatFromEuler({0, 90, 0})), kX, 1e-5f));
  EXPECT_TRUE(nearVec(platform::rightOf(quatFromEuler({0, 90, 0})), -kZ, 1e-5f));
  EXPECT_TRUE(nearVec(platform::upOf(quatFromEuler({90, 0, 0})), kZ, 1e-5f));
}

struct RoundTrip {
  Vec3 in;
  Vec3 back;  // the angles the conversion gives back
};

class EulerRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(EulerRoundTrip, AnglesComeBackInRangeAndNameTheSameRotation) {
  const Quat q = quatFromEuler(GetParam().in);
  const Vec3 back = eulerFromQuat(q);
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(back[i], 0.0f) << "angle " << i;
    EXPECT_LT(back[i], 360.0f) << "angle " << i;
    EXPECT_LE(angleGap(back[i], GetParam().back[i]), 0.01f)
        << "angle " << i << " is " << back[i] << ", expected " << GetParam().back[i];
  }
  EXPECT_TRUE(sameRotation(quatFromEuler(back), q, 0.02f));
  // q and -q are one rotation and read back alike.
  const Vec3 negated = eulerFromQuat(-q);
  for (int i = 0; i < 3; ++i) EXPECT_LE(angleGap(negated[i], back[i]), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Angles, EulerRoundTrip,
    ::testing::Values(RoundTrip{{0, 0, 0}, {0, 0, 0}}, RoundTrip{{10, 20, 30}, {10, 20, 30}},
                      RoundTrip{{-10, -20, -30}, {350, 340, 330}}, RoundTrip{{0, -90, 0}, {0, 270, 0}},
                      RoundTrip{{45, 135, 225}, {45, 135, 225}}, RoundTrip{{30, 400, -45}, {30, 40, 315}},
                      RoundTrip{{0, 180, 0}, {0, 180, 0}}, RoundTrip{{0, 0, 180}, {0, 0, 180}},
                      RoundTrip{{89, 10, 20}, {89, 10, 20}}, RoundTrip{{-89, 10, 20}, {271, 10, 20}},
                      RoundTrip{{720, -720, 360}, {0, 0, 0}}, RoundTrip{{0.001f, 359.999f, 0}, {0.001f, 359.999f, 0}},
                      // Past a quarter turn about x the same rotation reads back with x folded
                      // into [-90, 90] and y, z turned half round.
                      RoundTrip{{120, 0, 0}, {60, 180, 180}}, RoundTrip{{180, 0, 0}, {0, 180, 180}},
                      RoundTrip{{200, 30, 60}, {340, 210, 240}}));

TEST(EulerRoundTrip, AtAQuarterTurnAboutXTheRotationStillComesBack) {
  // Where y and z turn about the same line, the angles are not unique; only
  // the rotation is.
  for (const Vec3& e : {Vec3{90, 90, 0}, Vec3{90, 0, 270}, Vec3{-90, 30, 40}, Vec3{270, 10, 0}, Vec3{90, 45, 45}}) {
    SCOPED_TRACE(::testing::Message() << "(" << e.x << ", " << e.y << ", " << e.z << ")");
    const Vec3 back = eulerFromQuat(quatFromEuler(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    EXPECT_TRUE(sameRotation(quatFromEuler(back), quatFromEuler(e), 0.1f));
  }
}

TEST(WrapDegrees, PutsEveryAngleInTheRangeFromZeroTo360) {
  struct Case {
    float in, want;
  };
  for (const Case& c : {Case{0, 0}, Case{360, 0}, Case{720, 0}, Case{-360, 0}, Case{-90, 270}, Case{450, 90},
                        Case{359.5f, 359.5f}, Case{-0.25f, 359.75f}, Case{1e-7f, 1e-7f}}) {
    const float w = platform::wrapDegrees(c.in);
    EXPECT_GE(w, 0.0f) << c.in;
    EXPECT_LT(w, 360.0f) << c.in;
    EXPECT_NEAR(w, c.want, 1e-4f) << c.in;
  }
  // A remainder just below zero rounds up to 360 when shifted; it must still wrap to 0.
  const float tiny = platform::wrapDegrees(-1e-6f);
  EXPECT_GE(tiny, 0.0f);
  EXPECT_LT(tiny, 360.0f);
}

// ---------------------------------------------------------------- turning an object about its own axes

class OwnAxisTurns : public enginetest::EngineTest {
 protected:
  platform::SceneObject& object = engine.createObject("Turner");
};

TEST_F(OwnAxisTurns, FromRestATurnGivesTheConventionsRotation) {
  for (const Vec3& e : {Vec3{10, 20, 30}, Vec3{0, 90, 0}, Vec3{-45, 170, 80}, Vec3{89, 0, 0}}) {
    object.setRotation(Quat(1, 0, 0, 0));
    object.rotateSelf(e);
    EXPECT_TRUE(sameRotation(object.rotation(), quatFromEuler(e))) << e.x << " " << e.y << " " << e.z;
  }
}

TEST_F(OwnAxisTurns, OneEulerTurnEqualsItsThreeOwnAxisTurnsYThenXThenZ) {
  // z, x, y about fixed axes is the same as y, x, z about the turning object's own axes.
  for (const Vec3& start : {Vec3{0, 0, 0}, Vec3{20, -30, 40}, Vec3{0, 90, 0}}) {
    for (const Vec3& e : {Vec3{10, 20, 30}, Vec3{-60, 45, 15}, Vec3{90, 90, 90}}) {
      object.setEulerAngles(start);
      object.rotateSelf(e);
      const Quat once = object.rotation();
      object.setEulerAngles(start);
      object.rotateSelf({0, e.y, 0});
      object.rotateSelf({e.x, 0, 0});
      object.rotateSelf({0, 0, e.z});
      EXPECT_TRUE(sameRotation(object.rotation(), once));
      EXPECT_TRUE(sameRotation(once, quatFromEuler(start) * quatFromEuler(e)));
    }
  }
}

// ---------------------------------------------------------------- spherical interpolation

TEST(SlerpShortest, TakesTheShorterArcWhicheverSignTheTargetHas) {
  struct Case {
    const char* name;
    Quat from, to;
    float t;
    Quat want;
  };
  const Quat ten = turn(10, kY), threeFifty = turn(350, kY);
  const std::vector<Case> cases{
      {"ends", ten, turn(50, kY), 0.0f, ten},
      {"ends", ten, turn(50, kY), 1.0f, turn(50, kY)},
      {"halfway", ten, turn(50, kY), 0.5f, turn(30, kY)},
      {"through zero, not round the back", ten, threeFifty, 0.5f, turn(0, kY)},
      {"target given with the opposite sign", Quat(1, 0, 0, 0), -turn(90, kY), 0.5f, turn(45, kY)},
      {"a quarter of the way", Quat(1, 0, 0, 0), turn(120, kX), 0.25f, turn(30, kX)},
      {"past the target: t is not clamped", Quat(1, 0, 0, 0), turn(20, kZ), 1.5f, turn(30, kZ)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << ", t = " << c.t);
    const Quat q = platform::slerpShortest(c.from, c.to, c.t);
    EXPECT_TRUE(sameRotation(q, c.want, 0.01f));
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
  }
}

TEST(SlerpShortest, EachStepCoversTheSameAngle) {
  const Quat from = quatFromEuler({10, 20, 30}), to = quatFromEuler({-40, 200, 5});
  const double whole = rotationGap(from, to);
  ASSERT_LE(whole, 180.0);
  for (int i = 0; i < 10; ++i) {
    const Quat a = platform::slerpShortest(from, to, i / 10.0f);
    const Quat b = platform::slerpShortest(from, to, (i + 1) / 10.0f);
    EXPECT_NEAR(rotationGap(a, b), whole / 10.0, 0.01);
  }
}

}  // namespace
