// The desktop camera control: mouse buttons turn, slide and move the object,
// by amounts per frame that follow the pointer's distance from the press.
#include <gtest/gtest.h>

#include "interaction/move_camera.hpp"
#include "interaction_fixture.hpp"
#include "platform/components/camera.hpp"

namespace {

using arbook::interaction::MoveCamera;
using arbook::testing::degreesBetween;
using platform::MouseButton;
using platform::Quat;
using platform::Vec3;

class CameraControl : public arbook::testing::EngineTest {
 protected:
  CameraControl() {
    camera.screenWidth = 1000.0f;
    camera.screenHeight = 500.0f;
    rig.setLocalPosition(Vec3(1.0f, 2.0f, -5.0f));
    rig.setLocalRotation(platform::quatFromEuler(Vec3(10.0f, 30.0f, 0.0f)));
    pointerMove(400.0f, 200.0f);
    frames(1);
    startPos = rig.position();
    startRot = rig.rotation();
  }
  // Holds `button` down from (400, 200) and moves the pointer by (dx, dy) pixels.
  void holdAndDrag(MouseButton button, float dx, float dy) {
    mouseDown(button);
    frames(1);  // pressed: the origin is the press point, nothing moves yet
    pointerMove(400.0f + dx, 200.0f + dy);
  }

  platform::SceneObject& rig = make("Camera");
  platform::ViewCamera& camera = add<platform::ViewCamera>(rig);
  MoveCamera& control = add<MoveCamera>(rig);
  Vec3 startPos;
  Quat startRot;
};

TEST_F(CameraControl, APressAndReleaseWithoutMovingMovesNothing) {
  for (const MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
    mouseDown(b);
    frames(2);
    mouseUp(b);
    frames(1);
  }
  EXPECT_EQ(rig.position(), startPos);
  EXPECT_EQ(rig.rotation(), startRot);
}

TEST_F(CameraControl, HoldingTheLeftButtonATenthOfTheWidthRightTurnsPointFourDegreesAFrameAboutTheWorldUp) {
  holdAndDrag(MouseButton::Left, 100.0f, 0.0f);
  for (int frame = 1; frame <= 5; ++frame) {
    engine.step(frame % 2 ? 0.5f : 0.01f);  // per frame, whatever its length
    const Quat want = glm::angleAxis(0.4f * static_cast<float>(frame) * platform::kDegToRad, Vec3(0, 1, 0)) * startRot;
    EXPECT_LT(degreesBetween(rig.rotation(), want), 1e-3f) << "frame " << frame;
    EXPECT_LT(glm::distance(rig.position(), startPos), 1e-5f) << "it turns where it stands";
  }
  mouseUp(MouseButton::Left);
  frames(1);
  const Quat released = rig.rotation();
  frames(3);
  EXPECT_EQ(rig.rotation(), released);
}

TEST_F(CameraControl, MovingThePointerStraightUpTurnsAboutTheOwnRightAxisOnly) {
  const Vec3 right = rig.right();
  holdAndDrag(MouseButton::Left, 0.0f, 50.0f);  // a tenth of the height
  frames(2);
  const Quat want = glm::angleAxis(-0.4f * 2.0f * platform::kDegToRad, right) * startRot;
  EXPECT_LT(degreesBetween(rig.rotation(), want), 1e-3f);
  EXPECT_LT(glm::distance(rig.right(), right), 1e-5f);
}

TEST_F(CameraControl, TheRightButtonSlidesAndTheMiddleMovesAlongTheOwnAxes) {
  struct Case {
    MouseButton button;
    float dx, dy;
    Vec3 perFrame;  // along the object's own right, up, forward
  };
  for (const Case c : {Case{MouseButton::Right, 250.0f, -100.0f, Vec3(1.0f, -0.8f, 0.0f)},
                       Case{MouseButton::Middle, 300.0f, 125.0f, Vec3(0.0f, 0.0f, 1.0f)}}) {
    SCOPED_TRACE(static_cast<int>(c.button));
    rig.setPosition(startPos);
    pointerMove(400.0f, 200.0f);
    frames(1);
    holdAndDrag(c.button, c.dx, c.dy);
    frames(3);
    const Vec3 want = startPos + startRot * (c.perFrame * 3.0f);
    EXPECT_LT(glm::distance(rig.position(), want), 1e-4f);
    EXPECT_EQ(rig.rotation(), startRot);
    mouseUp(c.button);
    frames(1);
  }
}

TEST_F(CameraControl, TwoButtonsTogetherTurnFirstThenSlideFromOneSharedOrigin) {
  holdAndDrag(MouseButton::Left, 100.0f, 0.0f);
  frames(1);
  // The right button goes down with the pointer where it is: the shared
  // origin moves there, so neither mode moves until the pointer does.
  mouseDown(MouseButton::Right);
  frames(1);
  const Vec3 pos = rig.position();
  const Quat rot = rig.rotation();
  frames(1);
  EXPECT_EQ(rig.position(), pos);
  EXPECT_EQ(rig.rotation(), rot);

  pointerMove(600.0f, 200.0f);  // a tenth of the width from the new origin
  frames(1);
  const Quat turned = glm::angleAxis(0.4f * platform::kDegToRad, Vec3(0, 1, 0)) * rot;
  EXPECT_LT(degreesBetween(rig.rotation(), turned), 1e-3f);
  // The slide goes along the right axis as it is after the turn.
  EXPECT_LT(glm::distance(rig.position(), pos + turned * Vec3(0.4f, 0.0f, 0.0f)), 1e-4f);
}

TEST_F(CameraControl, WithoutAShownCameraTheControlFailsWhileAButtonIsHeld) {
  rig.setActive(false);
  platform::SceneObject& desk = make("Desk");
  add<MoveCamera>(desk);
  frames(1);
  EXPECT_TRUE(failures.failures.empty()) << "no button held, nothing to convert";
  mouseDown(MouseButton::Left);
  frames(2);
  ASSERT_EQ(failures.failures.size(), 2u);
  EXPECT_EQ(failures.failures[0].className, "MoveCamera");
  EXPECT_EQ(failures.failures[0].operation, "tick");
  EXPECT_EQ(failures.failures[0].slot, "main camera");
}

}  // namespace
