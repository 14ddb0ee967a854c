// The page pose filter: raw tracker poses in, a steadier pose out.
#include <gtest/gtest.h>

#include <vector>

#include "interaction/page_pose_filter.hpp"
#include "interaction_fixture.hpp"
#include "platform/runtime/tracker.hpp"

namespace {

using arbook::interaction::pageAngle;
using arbook::interaction::SmoothedPageAnchor;
using arbook::testing::degreesBetween;
using platform::Vec3;

class PoseFilter : public arbook::testing::EngineTest {
 protected:
  PoseFilter() {
    anchor.page = "bat";
    frames(1);
  }
  // The tracker has a new result for the page: it lands in the next frame.
  void raw(Vec3 position, Vec3 degrees = Vec3(0.0f)) {
    tracker().pose(anchor, position, platform::quatFromEuler(degrees));
    frames(1);
  }
  // Takes a pose at once, then goes back to the default share.
  void settleAt(Vec3 position, Vec3 degrees = Vec3(0.0f)) {
    anchor.lerpT = 1.0f;
    raw(position, degrees);
    anchor.lerpT = 0.2f;
    ASSERT_LT(glm::distance(page.position(), position), 1e-6f);
  }
  platform::ScriptedTracker& tracker() { return dynamic_cast<platform::ScriptedTracker&>(engine.tracker()); }

  platform::SceneObject& page = make("Page");
  SmoothedPageAnchor& anchor = add<SmoothedPageAnchor>(page);
};

TEST_F(PoseFilter, DefaultsAndTheAnchorItIs) {
  EXPECT_EQ(anchor.rotMin, 3.0f);
  EXPECT_EQ(anchor.rotMax, 6.0f);
  EXPECT_EQ(anchor.trasMin, 0.06f);
  EXPECT_EQ(anchor.trasMax, 0.13f);
  EXPECT_EQ(anchor.lerpT, 0.2f);
  EXPECT_EQ(anchor.filteredPosition(), Vec3(0.0f));
  EXPECT_EQ(anchor.filteredAngles(), Vec3(0.0f));
  EXPECT_EQ(platform::findPageAnchor(engine, "bat"), &anchor) << "the tracker finds it as a page anchor";
}

TEST_F(PoseFilter, SmallNoiseLeavesTheContentStill) {
  settleAt(Vec3(0.3f, 0.1f, 1.0f));
  const std::vector<Vec3> noise{{0.05f, -0.03f, 0.02f}, {-0.059f, 0.059f, 0.0f}, {0.0f, 0.0f, -0.059f},
                                {0.04f, 0.04f, 0.04f}};
  for (const Vec3& n : noise) {
    raw(Vec3(0.3f, 0.1f, 1.0f) + n, Vec3(2.0f, 1.0f, 2.5f));  // the angles stay inside the dead band too
    EXPECT_EQ(page.position(), Vec3(0.3f, 0.1f, 1.0f));
    EXPECT_LT(degreesBetween(page.rotation(), platform::Quat(1, 0, 0, 0)), 1e-4f);
  }
}

TEST_F(PoseFilter, AModerateMoveIsFollowedAFifthOfTheWayPerNewPoseAndStopsWithinTheDeadBand) {
  // From the origin towards 0.1 on x: 0.02, 0.036, 0.0488, and then the rest
  // (0.0512) is inside the dead band.
  for (const float want : {0.02f, 0.036f, 0.0488f, 0.0488f, 0.0488f}) {
    raw(Vec3(0.1f, 0.0f, 0.0f));
    EXPECT_NEAR(page.position().x, want, 1e-6f);
  }
  // Frames without a new pose leave it where it is.
  frames(5);
  EXPECT_NEAR(page.position().x, 0.0488f, 1e-6f);
  EXPECT_LE(0.1f - page.position().x, 0.06f);
}

TEST_F(PoseFilter, AllAxesAtTheJumpLimitOrBeyondAreIgnored) {
  struct Case {
    Vec3 offset;
    bool follows;
  };
  // From the origin, so that the boundary cases compare exactly.
  const std::vector<Case> cases{
      {{0.13f, 0.13f, 0.13f}, false},  // exactly at the limit counts as a jump
      {{0.06f, 0.0f, 0.0f}, false},    // exactly at the dead band stays inside it
      {{0.0f, -0.061f, 0.0f}, true},
      {{0.5f, 0.5f, 0.1f}, true},  // one axis still below the limit is enough
      {{0.5f, -0.2f, 0.3f}, false},
      {{-2.0f, 3.0f, 1.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.offset.y << ", " << c.offset.z);
    const Vec3 before = page.position();
    raw(before + c.offset);
    if (c.follows) {
      EXPECT_LT(glm::distance(page.position(), before + c.offset * 0.2f), 1e-5f);
    } else {
      EXPECT_EQ(page.position(), before);
    }
  }
}

TEST_F(PoseFilter, RotationAloneMovesOnlyWhenEveryAngleLeavesTheDeadBandAndOneStaysBelowTheLimit) {
  settleAt(Vec3(0.0f, 0.0f, 1.0f), Vec3(10.0f, 20.0f, 30.0f));
  struct Case {
    Vec3 turn;
    bool follows;
  };
  const std::vector<Case> cases{
      {{0.0f, 5.0f, 0.0f}, false},    // one angle only, by any amount
      {{0.0f, 120.0f, 0.0f}, false},
      {{4.0f, 4.0f, 0.0f}, false},    // two of three
      {{10.0f, 10.0f, 10.0f}, false},  // all beyond the limit
      {{4.0f, 5.0f, 4.5f}, true},
      {{-4.0f, 50.0f, -20.0f}, true},  // only one needs to stay below the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.turn.x << ", " << c.turn.y << ", " << c.turn.z);
    const Vec3 before = anchor.filteredAngles();
    raw(Vec3(0.0f, 0.0f, 1.0f), before + c.turn);
    const Vec3 want = c.follows ? before + c.turn * 0.2f : before;
    EXPECT_LT(glm::distance(anchor.filteredAngles(), want), 1e-3f);
    EXPECT_LT(degreesBetween(page.rotation(), platform::quatFromEuler(want)), 1e-3f);
    EXPECT_EQ(page.position(), Vec3(0.0f, 0.0f, 1.0f));
  }
}

TEST_F(PoseFilter, AnglesAbove270AreTakenAsNegative) {
  struct Case {
    float in, out;
  };
  for (const Case c : {Case{0, 0}, Case{90, 90}, Case{270, 270}, Case{271, -89}, Case{359.5f, -0.5f}, Case{360, 0},
                       Case{725, 5}, Case{-360, 0}, Case{-400, -40}, Case{-100, -100}}) {
    EXPECT_FLOAT_EQ(pageAngle(c.in), c.out) << c.in;
  }
  // A page turned to 300 degrees about y filters as -60, and is drawn turned the same way.
  anchor.lerpT = 1.0f;
  raw(Vec3(0.1f, 0.0f, 0.0f), Vec3(0.0f, 300.0f, 0.0f));
  EXPECT_NEAR(anchor.filteredAngles().y, -60.0f, 1e-3f);
  EXPECT_LT(degreesBetween(page.rotation(), platform::quatFromEuler(Vec3(0.0f, 300.0f, 0.0f))), 1e-3f);
  // Turning on past 270 on the way up makes the difference large: from 269
  // the next reading, 271, is 358 degrees away.
  settleAt(Vec3(0.2f, 0.0f, 0.0f), Vec3(0.0f, 269.0f, 0.0f));
  raw(Vec3(0.2f, 0.0f, 0.0f), Vec3(0.0f, 271.0f, 0.0f));
  EXPECT_NEAR(anchor.filteredAngles().y, 269.0f, 1e-3f);
}

TEST_F(PoseFilter, TheShareIsClampedToTheUnitRange) {
  struct Case {
    float lerpT;
    float x;  // after one pose at 0.1
  };
  for (const Case c : {Case{1.0f, 0.1f}, Case{5.0f, 0.1f}, Case{0.5f, 0.05f}, Case{0.0f, 0.0f}, Case{-2.0f, 0.0f}}) {
    SCOPED_TRACE(c.lerpT);
    platform::SceneObject& o = make("Other");
    auto& other = add<SmoothedPageAnchor>(o);
    other.lerpT = c.lerpT;
    frames(1);
    tracker().pose(other, Vec3(0.1f, 0.0f, 0.0f), platform::Quat(1, 0, 0, 0));
    frames(1);
    EXPECT_NEAR(o.position().x, c.x, 1e-6f);
    engine.remove(&o);
    frames(1);
  }
}

TEST_F(PoseFilter, LosingAndFindingThePageKeepsTheFilteredPose) {
  settleAt(Vec3(0.5f, 0.0f, 1.0f));
  tracker().lost(anchor);
  frames(3);
  tracker().found(anchor);
  raw(Vec3(0.55f, 0.02f, 1.0f));  // within the dead band of the old pose
  EXPECT_EQ(page.position(), Vec3(0.5f, 0.0f, 1.0f));
}

TEST_F(PoseFilter, AFirstSightingFarFromTheOriginOnEveryAxisStaysAtTheOrigin) {
  raw(Vec3(0.2f, 0.3f, 1.0f));
  EXPECT_EQ(page.position(), Vec3(0.0f));
  raw(Vec3(0.2f, 0.05f, 1.0f));  // one axis within the limit: it glides in
  EXPECT_LT(glm::distance(page.position(), Vec3(0.04f, 0.01f, 0.2f)), 1e-6f);
}

}  // namespace
