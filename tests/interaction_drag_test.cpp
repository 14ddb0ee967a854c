// Turning models: dragging on them, and spinning by themselves.
#include <gtest/gtest.h>

#include <vector>

#include "interaction/drag_rotation.hpp"
#include "interaction_fixture.hpp"
#include "platform/components/camera.hpp"
#include "platform/components/collider.hpp"
#include "test_support.hpp"

namespace {

using arbook::interaction::Rotation;
using arbook::interaction::rotateController;
using arbook::testing::degreesBetween;
using arbook::testing::turnedAboutOwnUp;
using platform::Quat;
using platform::Vec3;

// Tests how a drag turns a model and how the Rotation component spins one by itself. The fixture
// puts a rotateController on a tilted model and keeps its rotation in start; a drag test then
// presses, moves the pointer frame by frame and compares the model with start turned about its own
// up axis. Input written between frames applies from the next one, so a frame has to run after the
// press before movement counts as a drag.
class DragRotation : public arbook::testing::EngineTest {
 protected:
  DragRotation() {
    // A tilted model, so that "its own up axis" differs from the world's.
    model.setLocalRotation(platform::quatFromEuler(Vec3(20.0f, 30.0f, 0.0f)));
    add<rotateController>(model);
    // This frame starts the component, and start is read only after it, so the tests measure from
    // a model that is already running.
    frames(1);
    start = model.rotation();
  }
  platform::SceneObject& model = make("Model");
  Quat start;
};

struct DragCase {
  const char* name;
  std::vector<glm::vec2> path;  // pointer positions, one frame each, after the press at (500, 500)
  float turn;                   // expected total turn about the model's own up axis, degrees
};

class DragPaths : public DragRotation, public ::testing::WithParamInterface<DragCase> {};

// One pixel is one degree: a frame turns the model by minus (dx + dy), so the total depends only
// on the net movement.
TEST_P(DragPaths, TurnsByMinusTheMovementRightPlusUp) {
  const DragCase& c = GetParam();
  pointerMove(500.0f, 500.0f);
  pressOn(model);
  // The press frame takes (500, 500) as the reference, from which the first point of the path is
  // measured.
  frames(1);
  for (const glm::vec2& p : c.path) {
    pointerMove(p.x, p.y);
    frames(1);
  }
  // Whole turns drop out of this comparison: FarBeyondTheModel moves 1000 + 2000 pixels, and -3000
  // degrees is the same pose as -120.
  EXPECT_LT(degreesBetween(model.rotation(), turnedAboutOwnUp(start, c.turn)), 1e-2f);
  EXPECT_TRUE(failures.failures.empty());
}

// UpAndBackHalfway moves +40 and then -20, so 20 remain and the turn is -20; LeftAndDown moves -10
// and then -15, which gives +25.
INSTANTIATE_TEST_SUITE_P(
    Paths, DragPaths,
    ::testing::Values(
        DragCase{"StillPointer", {{500, 500}, {500, 500}}, 0.0f},
        DragCase{"RightInOneFrame", {{530, 500}}, -30.0f},
        DragCase{"RightInSixFrames", {{505, 500}, {510, 500}, {515, 500}, {520, 500}, {525, 500}, {530, 500}}, -30.0f},
        DragCase{"UpAndBackHalfway", {{500, 540}, {500, 520}}, -20.0f},
        DragCase{"LeftAndDown", {{490, 500}, {490, 485}}, 25.0f},
        DragCase{"RightAsMuchAsDown", {{510, 490}, {540, 460}}, 0.0f},
        DragCase{"FarBeyondTheModel", {{900, 500}, {1500, 2500}}, -3000.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DragRotation, AfterTheReleaseThePointerTurnsNothingUntilTheNextPress) {
  pointerMove(100.0f, 100.0f);
  pressOn(model);
  frames(1);
  pointerMove(110.0f, 100.0f);
  frames(1);
  // The release arrives before the frame's tick: movement in that frame is not turned.
  pointerMove(150.0f, 100.0f);
  release();
  frames(1);
  const Quat afterDrag = model.rotation();
  // Only the 10 pixels from 100 to 110 count; with the 40 of the release frame the turn would be
  // -50.
  EXPECT_LT(degreesBetween(afterDrag, turnedAboutOwnUp(start, -10.0f)), 1e-3f);
  pointerMove(300.0f, 300.0f);
  frames(3);
  EXPECT_EQ(model.rotation(), afterDrag);

  // The next press takes its reference afresh: the movement while released is not made up.
  pressOn(model);
  frames(1);
  pointerMove(301.0f, 300.0f);
  frames(1);
  EXPECT_LT(degreesBetween(model.rotation(), turnedAboutOwnUp(afterDrag, -1.0f)), 1e-3f);
}

// The button is held while the pointer moves, so what decides is which object was pressed, not the
// state of the button.
TEST_F(DragRotation, APressElsewhereDoesNotTurnTheModel) {
  platform::SceneObject& other = make("Other");
  frames(1);
  pressOn(other);
  frames(1);
  pointerMove(400.0f, 0.0f);
  frames(2);
  EXPECT_EQ(model.rotation(), start);
}

TEST_F(DragRotation, TheEngineGivesTheModelAMeshViewOnce) {
  EXPECT_NE(model.getComponent<platform::MeshView>(), nullptr);
  platform::SceneObject& drawn = make("Drawn");
  add<platform::MeshView>(drawn);
  add<rotateController>(drawn);
  EXPECT_EQ(drawn.components().size(), 2u) << "a MeshView already there is not doubled";
}

TEST_F(DragRotation, SceneDataThatListsOnlyTheDragGetsAMeshViewBeforeIt) {
  enginetest::ScratchFolder folder;
  folder.write("scenes/m.json", R"({"objects": [{"name": "M", "components": [{"class": "rotateController"}]}]})");
  folder.write("catalogue.json", enginetest::catalogueFor({{"M", "scenes/m.json"}}));
  engine.setContent(std::make_shared<platform::Content>(platform::Content::load(folder.path())));
  engine.openScene("M");
  const auto& parts = engine.find("M")->components();
  // A wrong count stops the test here, because the next lines index into parts.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0]->classInfo().name, "MeshView");
  EXPECT_EQ(parts[1]->classInfo().name, "rotateController");
}

TEST_F(DragRotation, ADragStartedByAPressAtAScreenPointFollowsThePointerOffTheModel) {
  platform::SceneObject& cam = make("Camera");
  auto& camera = add<platform::ViewCamera>(cam);
  camera.screenWidth = 1000.0f;
  camera.screenHeight = 1000.0f;
  model.setLocalPosition(Vec3(0.0f, 0.0f, 5.0f));
  add<platform::HitSphere>(model).radius = 0.5f;
  frames(1);
  pointerMove(500.0f, 500.0f);
  mouseDown(platform::MouseButton::Left);
  // Unlike pressOn this names no object: the camera and the HitSphere have to lead from the screen
  // centre to the model.
  engine.queuePressAt(Vec3(500.0f, 500.0f, 0.0f));
  frames(1);
  pointerMove(990.0f, 500.0f);  // well off the model
  frames(1);
  EXPECT_LT(degreesBetween(model.rotation(), turnedAboutOwnUp(start, -490.0f)), 1e-2f);
}

// ---------------------------------------------------------------- spin

TEST_F(DragRotation, SpinTurnsBySpeedDegreesEveryFrameWhateverTheFrameLength) {
  struct Case {
    float speed;
    float dt;
  };
  for (const Case c : {Case{5.0f, 1.0f / 60.0f}, Case{5.0f, 0.5f}, Case{0.0f, 1.0f / 60.0f}, Case{-3.0f, 0.1f}}) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " dt " << c.dt);
    // Each case gets its own spinner, tilted by 45 degrees so that a turn about the world's up
    // axis would fail.
    platform::SceneObject& spinner = make("Spinner");
    spinner.setLocalRotation(platform::quatFromEuler(Vec3(0.0f, 0.0f, 45.0f)));
    const Quat before = spinner.rotation();
    add<Rotation>(spinner).speed = c.speed;
    frames(4, c.dt);  // started in the first, turning in all four
    // Speed 5 gives 20 degrees after four frames, at 1/60 s and at 0.5 s alike.
    EXPECT_LT(degreesBetween(spinner.rotation(), turnedAboutOwnUp(before, 4.0f * c.speed)), 1e-3f);
  }
}

TEST_F(DragRotation, SpinDefaultsToFiveDegreesAFrame) {
  platform::SceneObject& spinner = make("Spinner");
  EXPECT_EQ(add<Rotation>(spinner).speed, 5.0f);
}

}  // namespace
