// Pinch scaling: a press chooses the target, two fingers scale it by the
// ratio of their distance to the distance when the second came down.
#include <gtest/gtest.h>

#include "interaction/pinch_scaling.hpp"
#include "interaction_fixture.hpp"

namespace {

using arbook::interaction::CSharpscaling;
using arbook::interaction::onClickForScaling;
using platform::Vec3;

class Pinch : public arbook::testing::EngineTest {
 protected:
  Pinch() {
    a.setLocalScale(Vec3(1.0f, 2.0f, 3.0f));  // axes of different scales
    b.setLocalScale(Vec3(0.5f));
    add<onClickForScaling>(a);
    add<onClickForScaling>(b);
    frames(1);
  }
  void press(platform::SceneObject& o) {
    pressOn(o);
    frames(1);
    release();
    frames(1);
  }
  // Two fingers 100 pixels apart; the frame they come down in records the start.
  void twoFingers() {
    touchDown(0, 100.0f, 300.0f);
    touchDown(1, 200.0f, 300.0f);
    frames(1);
  }
  void spreadTo(float distance) {
    touchMove(1, 100.0f + distance, 300.0f);
    frames(1);
  }

  platform::SceneObject& a = make("A");
  platform::SceneObject& b = make("B");
  CSharpscaling& scaling = add<CSharpscaling>(make("Scaling"));
};

TEST_F(Pinch, ScalesThePressedModelByTheFingerDistanceRatioOnEveryAxis) {
  struct Case {
    float distance;
    float factor;
  };
  press(a);
  twoFingers();
  EXPECT_EQ(scaling.initialFingersDistance, 100.0f);
  EXPECT_EQ(scaling.initialScale, Vec3(1.0f, 2.0f, 3.0f));
  for (const Case c : {Case{200.0f, 2.0f}, Case{50.0f, 0.5f}, Case{350.0f, 3.5f}, Case{100.0f, 1.0f}}) {
    SCOPED_TRACE(c.distance);
    spreadTo(c.distance);
    // Always against the remembered start, so coming back is exact.
    EXPECT_EQ(a.localScale(), Vec3(1.0f, 2.0f, 3.0f) * c.factor);
  }
  EXPECT_EQ(b.localScale(), Vec3(0.5f)) << "only the pressed model scales, not one under the fingers";
  EXPECT_TRUE(failures.failures.empty());
}

TEST_F(Pinch, ANewPressMovesTheTargetAndTheFormerKeepsItsScale) {
  press(a);
  twoFingers();
  spreadTo(200.0f);
  touchUp(1);
  touchUp(0);
  frames(2);
  press(b);
  twoFingers();
  spreadTo(300.0f);
  EXPECT_EQ(b.localScale(), Vec3(1.5f));
  EXPECT_EQ(a.localScale(), Vec3(2.0f, 4.0f, 6.0f));
}

TEST_F(Pinch, LiftingTheSecondFingerKeepsItsLastFactorAndANewOneStartsFromThere) {
  press(a);
  twoFingers();
  touchMove(1, 300.0f, 300.0f);
  touchUp(1);  // moves and lifts within one frame: that frame still scales
  frames(1);
  EXPECT_EQ(a.localScale(), Vec3(2.0f, 4.0f, 6.0f));
  touchMove(0, 0.0f, 0.0f);
  frames(1);
  EXPECT_EQ(a.localScale(), Vec3(2.0f, 4.0f, 6.0f)) << "one finger does not scale";

  touchDown(2, 100.0f, 0.0f);  // the second finger again, 100 px from the first
  frames(1);
  EXPECT_EQ(a.localScale(), Vec3(2.0f, 4.0f, 6.0f)) << "a new pinch starts without a jump";
  touchMove(2, 50.0f, 0.0f);
  frames(1);
  EXPECT_EQ(a.localScale(), Vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(Pinch, FingersBeyondTheSecondPlayNoPart) {
  press(a);
  twoFingers();
  spreadTo(200.0f);
  touchDown(2, 900.0f, 900.0f);
  frames(1);
  touchMove(2, 10.0f, 10.0f);
  frames(1);
  EXPECT_EQ(a.localScale(), Vec3(2.0f, 4.0f, 6.0f));

  // The first finger lifts: the second and third now come first and second.
  // No start was recorded for that pair, so nothing jumps.
  touchUp(0);
  frames(1);
  frames(1);
  EXPECT_EQ(a.localScale(), Vec3(2.0f, 4.0f, 6.0f));
  touchMove(2, 500.0f, 500.0f);
  frames(1);
  EXPECT_EQ(a.localScale(), Vec3(2.0f, 4.0f, 6.0f));
}

TEST_F(Pinch, LiftingTheSecondOfThreeFingersLeavesTheScaleWhereItWas) {
  press(a);
  twoFingers();
  spreadTo(200.0f);
  touchDown(2, 900.0f, 300.0f);
  frames(1);
  // The third finger becomes the second, 800 px from the first: no start was
  // recorded for that pair, so the model keeps its scale however it moves.
  touchUp(1);
  for (const float x : {900.0f, 500.0f, 150.0f}) {
    SCOPED_TRACE(x);
    touchMove(2, x, 300.0f);
    frames(1);
    EXPECT_EQ(a.localScale(), Vec3(2.0f, 4.0f, 6.0f));
  }
}

TEST_F(Pinch, AStartThatWasNotRecordedForThisTargetOrHasNoDistanceLeavesTheScale) {
  // Both fingers on one point: the ratio would divide by zero.
  press(a);
  touchDown(0, 100.0f, 300.0f);
  touchDown(1, 100.0f, 300.0f);
  frames(1);
  EXPECT_EQ(scaling.initialFingersDistance, 0.0f);
  spreadTo(150.0f);
  EXPECT_EQ(a.localScale(), Vec3(1.0f, 2.0f, 3.0f));
  touchUp(1);
  touchUp(0);
  frames(2);

  // The target changes while two fingers are down: the start belongs to A,
  // so B must not take A's remembered scale.
  twoFingers();
  spreadTo(200.0f);
  pressOn(b);
  spreadTo(300.0f);
  EXPECT_EQ(b.localScale(), Vec3(0.5f));
  EXPECT_EQ(a.localScale(), Vec3(2.0f, 4.0f, 6.0f));
  EXPECT_TRUE(failures.failures.empty());
}

TEST_F(Pinch, WithoutATargetEachTwoFingerFrameFailsAndNothingScales) {
  scaling.initialScale = Vec3(7.0f);
  twoFingers();  // nothing pressed yet
  spreadTo(200.0f);
  touchDown(2, 0.0f, 0.0f);
  frames(1);
  ASSERT_EQ(failures.failures.size(), 3u);
  for (const platform::Failure& f : failures.failures) {
    EXPECT_EQ(f.className, "CSharpscaling");
    EXPECT_EQ(f.operation, "tick");
    EXPECT_EQ(f.slot, "ScaleTransform");
  }
  EXPECT_EQ(errorLines(), 3);
  // The start had recorded the distance before stopping, but not a scale.
  EXPECT_EQ(scaling.initialFingersDistance, 100.0f);
  EXPECT_EQ(scaling.initialScale, Vec3(7.0f));

  // Chosen while the fingers were down: no start for it, so no scaling, and
  // no more failures either.
  pressOn(a);
  spreadTo(400.0f);
  EXPECT_EQ(a.localScale(), Vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(failures.failures.size(), 3u);
}

TEST_F(Pinch, ARemovedTargetReadsAsEmpty) {
  press(a);
  engine.remove(&a);
  frames(1);
  EXPECT_TRUE(CSharpscaling::ScaleTransform(engine).empty());
  twoFingers();
  ASSERT_EQ(failures.failures.size(), 1u);
  EXPECT_EQ(failures.failures[0].slot, "ScaleTransform");
}

TEST_F(Pinch, SeveralScalersGiveTheResultOfOne) {
  CSharpscaling& second = add<CSharpscaling>(make("Scaling2"));
  press(a);
  twoFingers();
  spreadTo(250.0f);
  EXPECT_EQ(a.localScale(), Vec3(2.5f, 5.0f, 7.5f));
  EXPECT_EQ(second.initialFingersDistance, scaling.initialFingersDistance);
  EXPECT_EQ(second.initialScale, scaling.initialScale);
}

TEST_F(Pinch, EachEngineHasATargetOfItsOwn) {
  press(a);
  platform::Engine other;
  other.log().setConsole(false);
  platform::SceneObject& c = other.createObject("C");
  other.addComponent<onClickForScaling>(c);
  other.addComponent<CSharpscaling>(other.createObject("Scaling"));
  EXPECT_TRUE(CSharpscaling::ScaleTransform(other).empty());
  other.queuePress(c);
  other.step();
  EXPECT_EQ(CSharpscaling::ScaleTransform(other).get(), &c);
  EXPECT_EQ(CSharpscaling::ScaleTransform(engine).get(), &a);
}

TEST_F(Pinch, TheTargetIsSharedByTheClassAndSurvivesAScaler) {
  press(a);
  engine.remove(&scaling.object());
  frames(1);
  EXPECT_EQ(CSharpscaling::ScaleTransform(engine).get(), &a);
  CSharpscaling& later = add<CSharpscaling>(make("Later"));
  frames(1);
  twoFingers();
  spreadTo(200.0f);
  EXPECT_EQ(a.localScale(), Vec3(2.0f, 4.0f, 6.0f));
  EXPECT_EQ(later.initialFingersDistance, 100.0f);
}

}  // namespace
