// Pose reset: a model goes back to the world pose and local scale it had when
// it first came into play; and the pose copy between two objects.
#include <gtest/gtest.h>

#include "interaction/pinch_scaling.hpp"
#include "interaction/pose_reset.hpp"
#include "interaction_fixture.hpp"

namespace {

using arbook::interaction::CSharpscaling;
using arbook::interaction::onClickForScaling;
using arbook::interaction::ResetCSharp;
using arbook::interaction::ResetScaleAndPosition;
using arbook::testing::degreesBetween;
using platform::Quat;
using platform::Vec3;

// Tests count this exact text in the log, so every reset press adds one such line, even one that
// moves nothing.
constexpr const char* kLine = "Resetting original position";

// The model is a child of a page that is itself moved and turned, so its world pose and its local
// pose differ and mixing them up shows. A typical test calls firstShowing to note the starting
// pose, tamper to spoil it, pressReset, then expectStartPose.
class PoseReset : public arbook::testing::EngineTest {
 protected:
  PoseReset() {
    anchor.setLocalPosition(Vec3(1.0f, 0.0f, 2.0f));
    anchor.setLocalRotation(platform::quatFromEuler(Vec3(0.0f, 90.0f, 0.0f)));
    model.setLocalPosition(Vec3(0.0f, 0.5f, 0.0f));
    model.setLocalRotation(platform::quatFromEuler(Vec3(10.0f, 20.0f, 30.0f)));
    model.setLocalScale(Vec3(0.1f, 0.2f, 0.3f));
    model.setActive(false);  // hidden at load, like a page's model
    // Added while the model is inactive, so the frame that follows is not yet its first showing.
    reset = &add<ResetCSharp>(model);
    frames(1);
  }
  // The page is found somewhere: the model shows for the first time there.
  void firstShowing() {
    anchor.setLocalPosition(Vec3(-2.0f, 1.0f, 3.0f));
    model.setActive(true);
    frames(1);
    // Read after the frame in which the model first shows, before anything else touches it.
    startPos = model.position();
    startRot = model.rotation();
    startScale = model.localScale();
  }
  void tamper() {
    model.setLocalScale(Vec3(4.0f));
    model.rotateSelf(Vec3(0.0f, 75.0f, 0.0f));
    model.translateSelf(Vec3(0.3f, 0.0f, -0.2f));
  }
  // Calls the handler by name through a binding, as a button does. It takes effect at once, so the
  // tests check the pose without running a frame.
  void pressReset() {
    engine.invoke(platform::Binding{&model, reset, reset->classInfo().handler("OnReset")});
  }
  // World position and rotation are worked out through the parent and carry rounding, hence the
  // tolerances. The local scale must match exactly.
  void expectStartPose() {
    EXPECT_LT(glm::distance(model.position(), startPos), 1e-5f);
    EXPECT_LT(degreesBetween(model.rotation(), startRot), 1e-3f);
    EXPECT_EQ(model.localScale(), startScale);
  }

  // Must stay declared before the model: members are initialised in declaration order, and the
  // model is made as a child of this object.
  platform::SceneObject& anchor = make("Page");
  platform::SceneObject& model = make("Model", &anchor);
  ResetCSharp* reset = nullptr;
  Vec3 startPos, startScale;
  Quat startRot;
};

TEST_F(PoseReset, PutsTheModelBackToItsFirstShowingInTheWorld) {
  firstShowing();
  tamper();
  // The tracker moves the page after the model came into play: the reset
  // goes back to the place in the world, not relative to the page.
  anchor.setLocalPosition(Vec3(5.0f, 5.0f, 5.0f));
  // With the page turned as well, the old local rotation would give a wrong world rotation.
  anchor.setLocalRotation(platform::quatFromEuler(Vec3(0.0f, 0.0f, 40.0f)));
  pressReset();
  expectStartPose();
  EXPECT_EQ(engine.log().count(kLine), 1);
  EXPECT_EQ(engine.log().entries().back().level, platform::LogLevel::Info);
}

TEST_F(PoseReset, EveryPressLogsAndASecondChangesNothing) {
  firstShowing();
  tamper();
  pressReset();
  pressReset();
  expectStartPose();
  EXPECT_EQ(engine.log().count(kLine), 2);
}

TEST_F(PoseReset, TheStartingPoseIsTakenOnlyOnce) {
  firstShowing();
  tamper();
  // Hidden while still tampered with. If the second showing took a new start, the reset would
  // return to the spoiled pose on the moved page.
  model.setActive(false);
  frames(1);
  anchor.setLocalPosition(Vec3(7.0f, 0.0f, 0.0f));
  model.setActive(true);  // shown again, somewhere else
  frames(1);
  pressReset();
  tamper();
  pressReset();
  expectStartPose();
}

// The model has never been active here, so no start exists. The pose is compared exactly because
// nothing may write to it.
TEST_F(PoseReset, BeforeItsFirstShowingAResetLogsAndLeavesThePose) {
  const Vec3 position = model.position();
  const Quat rotation = model.rotation();
  pressReset();
  EXPECT_EQ(engine.log().count(kLine), 1);
  EXPECT_EQ(model.position(), position);
  EXPECT_EQ(model.rotation(), rotation);
  EXPECT_EQ(model.localScale(), Vec3(0.1f, 0.2f, 0.3f));
}

TEST_F(PoseReset, DuringAPinchTheNextPinchFrameScalesFromTheRememberedStartAgain) {
  firstShowing();
  add<onClickForScaling>(model);
  add<CSharpscaling>(make("Scaling"));
  pressOn(model);
  frames(1);
  next().touches = {{0, platform::TouchPhase::Began, {0.0f, 0.0f}}, {1, platform::TouchPhase::Began, {100.0f, 0.0f}}};
  frames(1);
  // Only the second finger moves, from 100 to 300 pixels away from the first: 300 / 100 gives the
  // factor 3.
  next().touches[1] = {1, platform::TouchPhase::Moved, {300.0f, 0.0f}};
  frames(1);
  EXPECT_EQ(model.localScale(), startScale * 3.0f);
  pressReset();
  EXPECT_EQ(model.localScale(), startScale);
  // The reset changes the model, not the start the pinch remembers, so the unchanged distance
  // gives three times the starting scale again.
  frames(1);  // the fingers are still there
  EXPECT_EQ(model.localScale(), startScale * 3.0f);
}

TEST_F(PoseReset, ApplyCopiesTheWorldPoseAndLocalScaleOfTheOriginal) {
  platform::SceneObject& otherParent = make("Other");
  otherParent.setLocalPosition(Vec3(0.0f, -3.0f, 0.0f));
  otherParent.setLocalRotation(platform::quatFromEuler(Vec3(45.0f, 0.0f, 0.0f)));
  platform::SceneObject& original = make("Original", &otherParent);
  original.setLocalPosition(Vec3(1.0f, 2.0f, 3.0f));
  original.setLocalRotation(platform::quatFromEuler(Vec3(0.0f, 0.0f, 60.0f)));
  original.setLocalScale(Vec3(2.0f, 3.0f, 4.0f));
  // The two parents are placed and turned differently, so copying local values would leave the
  // target elsewhere in the world.
  platform::SceneObject& target = make("Target", &anchor);
  auto& copier = add<ResetScaleAndPosition>(make("Copier"));

  copier.Apply(target, original);
  EXPECT_LT(glm::distance(target.position(), original.position()), 1e-5f);
  EXPECT_LT(degreesBetween(target.rotation(), original.rotation()), 1e-3f);
  EXPECT_EQ(target.localScale(), original.localScale());
  EXPECT_FALSE(engine.log().contains(kLine));
}

}  // namespace
