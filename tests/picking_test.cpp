// The main camera, hit shapes and picking: a press at a screen point reaches
// the object under it.
#include <gtest/gtest.h>

#include <vector>

#include "interaction_fixture.hpp"
#include "platform/components/camera.hpp"
#include "platform/components/collider.hpp"
#include "test_support.hpp"

namespace {

using platform::HitBox;
using platform::HitSphere;
using platform::Picking;
using platform::Ray;
using platform::Vec3;
using platform::ViewCamera;

// Counts the presses and releases its object receives.
class PressProbe : public platform::Component {
  ARBOOK_CLASS(PressProbe)

 public:
  int presses = 0;
  int releases = 0;

 private:
  void onPress() override { ++presses; }
  void onRelease() override { ++releases; }
};
// The probe registers nothing here, so the tests read its two counters straight from the
// component.
void PressProbe::bind(platform::ClassBuilder<PressProbe>&) {}

// Every test starts with one camera at the origin looking along +z over an 800 x 600 screen. Boxes
// are placed in front of it, and presses go through the engine's queue rather than straight to the
// picker, so that the whole path from screen point to object is exercised.
class Picks : public arbook::testing::EngineTest {
 protected:
  // The members at the end of the class are initialised before this body runs, so `camera` already
  // refers to a live component. With an aspect of 800 / 600, the right edge lies at a slope of
  // 4/3.
  Picks() {
    camera.screenWidth = 800.0f;
    camera.screenHeight = 600.0f;
    camera.verticalFieldOfView = 90.0f;  // the screen's top edge is 45 degrees up
  }
  // The size is the full width, not half of it: a default box at z = 3 reaches from z = 2.5 to
  // 3.5. The probe is what lets `presses` count hits on the object later.
  platform::SceneObject& box(std::string name, Vec3 at, Vec3 size = Vec3(1.0f)) {
    platform::SceneObject& o = make(std::move(name));
    o.setLocalPosition(at);
    add<HitBox>(o).size = size;
    add<PressProbe>(o);
    return o;
  }
  Picking& picking() { return engine.service<Picking>(); }
  // The queued press is delivered during the one frame run here, so the counters can be read as
  // soon as this returns. The button is not let go again; a test that wants the release calls
  // `release` itself.
  void pressAt(float x, float y) {
    mouseDown(platform::MouseButton::Left);
    pointerMove(x, y);
    engine.queuePressAt(Vec3(x, y, 0.0f));
    frames(1);
  }
  // The component is used without a null check, so the object must carry a PressProbe, as those
  // from `box` do.
  static int presses(platform::SceneObject& o) { return o.getComponent<PressProbe>()->presses; }

  // `eye` has to stay declared above `camera`, because members are initialised in order of
  // declaration and the camera is added to that object.
  platform::SceneObject& eye = make("Camera");
  ViewCamera& camera = add<ViewCamera>(eye);
};

TEST_F(Picks, TheCameraConvertsScreenPixelsToViewportUnitsAndRays) {
  // 400 / 800 = 0.5 and 150 / 600 = 0.25, while z passes through unscaled.
  EXPECT_EQ(camera.screenToViewport(Vec3(400.0f, 150.0f, 2.0f)), Vec3(0.5f, 0.25f, 2.0f));
  // Nothing is clamped to the range 0 to 1: -80 / 800 stays -0.1, which lets a pointer movement be
  // converted like a position.
  EXPECT_EQ(camera.screenToViewport(Vec3(-80.0f, 60.0f, 0.0f)), Vec3(-0.1f, 0.1f, 0.0f)) << "differences too";

  eye.setLocalPosition(Vec3(1.0f, 2.0f, 3.0f));
  eye.setLocalRotation(platform::quatFromEuler(Vec3(0.0f, 90.0f, 0.0f)));  // looking along +x
  struct Case {
    glm::vec2 screen;
    Vec3 direction;  // in the camera's own axes
  };
  const std::vector<Case> cases{
      {{400, 300}, {0, 0, 1}},             // the centre looks straight ahead
      {{400, 600}, {0, 1, 1}},             // top edge: half the field of view up
      {{400, 0}, {0, -1, 1}},              // bottom edge
      {{800, 300}, {4.0f / 3.0f, 0, 1}},   // right edge: the width's share of the aspect
      {{0, 600}, {-4.0f / 3.0f, 1, 1}},    // top left corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << ", " << c.screen.y);
    const Ray r = camera.rayThrough(Vec3(c.screen, 0.0f));
    EXPECT_EQ(r.origin, Vec3(1.0f, 2.0f, 3.0f));
    // The expected direction is normalised and then turned by the camera's rotation, so the check
    // covers the ray's unit length as well as its heading.
    EXPECT_LT(glm::distance(r.direction, eye.rotation() * glm::normalize(c.direction)), 1e-5f);
  }
}

TEST_F(Picks, ACameraWithoutAScreenAreaIsReportedAtCreationAndNothingDividesByZero) {
  enginetest::ScratchFolder folder;
  folder.write("scenes/eye.json", R"({"objects": [{"name": "Eye", "components": [
      {"class": "ViewCamera", "fields": {"screenWidth": 0, "screenHeight": 600}}]}]})");
  folder.write("catalogue.json", enginetest::catalogueFor({{"Eye", "scenes/eye.json"}}));
  engine.setContent(std::make_shared<platform::Content>(platform::Content::load(folder.path())));
  engine.openScene("Eye");
  ASSERT_EQ(failures.failures.size(), 1u);
  EXPECT_EQ(failures.failures[0].message,
            "error in ViewCamera.create: 'Eye': screen size 0 x 600 pixels must be above 0 on both axes");
  const ViewCamera& flat = *engine.find("Eye")->getComponent<ViewCamera>();
  const Vec3 v = flat.screenToViewport(Vec3(10.0f, 30.0f, 0.0f));
  // 10 / 1 = 10 across, and 30 / 600 = 0.05 up, as the valid height is still used.
  EXPECT_EQ(v, Vec3(10.0f, 0.05f, 0.0f)) << "the missing width counts as one pixel";
  const Ray r = flat.rayThrough(Vec3(10.0f, 30.0f, 0.0f));
  EXPECT_TRUE(std::isfinite(r.direction.x) && std::isfinite(r.direction.y) && std::isfinite(r.direction.z));
}

// The far box is 4 deep and starts at z = 4, behind the near one's front face at z = 2.5, so both
// lie under the centre of the screen and only distance decides.
TEST_F(Picks, APressGoesToTheNearestShownShapeUnderThePoint) {
  platform::SceneObject& near = box("Near", Vec3(0.0f, 0.0f, 3.0f));
  platform::SceneObject& far = box("Far", Vec3(0.0f, 0.0f, 6.0f), Vec3(4.0f));
  platform::SceneObject& side = box("Side", Vec3(3.0f, 0.0f, 3.0f));
  frames(1);

  pressAt(400.0f, 300.0f);
  EXPECT_EQ(presses(near), 1);
  EXPECT_EQ(presses(far), 0);

  near.setActive(false);  // hidden shapes are never hit
  pressAt(400.0f, 300.0f);
  EXPECT_EQ(presses(far), 1);

  // (3, 0, 3) is 45 degrees to the right: the right edge is 53 degrees out.
  pressAt(400.0f + 300.0f * 0.75f, 300.0f);
  // Pixel 625 gives a slope of 225 / 300 = 0.75. The ray enters the side box through its left
  // face, x = 2.5, at z = 3.33, and is already at x = 3 where the far box begins, past that box's
  // edge at x = 2.
  EXPECT_EQ(presses(side), 1);

  pressAt(400.0f, 590.0f);  // up past everything
  // Three is the sum of the earlier hits, one on each box, so this fourth press added none. Its
  // slope of 290 / 300 puts the ray at y = 3.87 by z = 4, above the far box's top at y = 2.
  EXPECT_EQ(presses(far) + presses(side) + presses(near), 3);
}

TEST_F(Picks, ShapesEndingInAnyOrderLeaveTheOthersPickable) {
  // Five boxes one behind the other: a press hits the nearest still there.
  std::vector<platform::SceneObject*> boxes;
  for (int i = 0; i < 5; ++i) boxes.push_back(&box("B" + std::to_string(i), Vec3(0.0f, 0.0f, 3.0f + 2.0f * i)));
  frames(1);
  // Counting the shapes beyond these five as a baseline keeps the check below independent of what
  // else the picker holds.
  const std::size_t others = picking().shapeCount() - 5;
  // One from the middle, then the last one made, then the one before it
  // (which leaves the middle one's gap last), then the nearest.
  for (const int gone : {2, 4, 3, 0}) {
    SCOPED_TRACE(gone);
    // The frame lets the removal take effect before the pointer is cleared and the shapes are
    // counted.
    engine.remove(boxes[static_cast<std::size_t>(gone)]);
    frames(1);
    boxes[static_cast<std::size_t>(gone)] = nullptr;
    std::size_t left = 0;
    platform::SceneObject* nearest = nullptr;
    for (platform::SceneObject* b : boxes)
      if (b) {
        ++left;
        if (!nearest) nearest = b;
      }
    EXPECT_EQ(picking().shapeCount(), others + left);
    // The probes keep counting over the rounds, so the press is measured as a difference. B0 is
    // the nearest for the first three rounds and B1 after B0 itself has gone; one box is always
    // left, so `nearest` is never null.
    const int before = presses(*nearest);
    pressAt(400.0f, 300.0f);
    EXPECT_EQ(presses(*nearest), before + 1);
  }
}

TEST_F(Picks, ShapesFollowTheirObjectsPoseAndScale) {
  platform::SceneObject& parent = make("Parent");
  parent.setLocalPosition(Vec3(0.0f, 0.0f, 10.0f));
  parent.setLocalScale(Vec3(4.0f));
  platform::SceneObject& child = make("Child", &parent);
  child.setLocalPosition(Vec3(1.0f, 0.0f, 0.0f));  // world x 4
  auto& ball = add<HitSphere>(child);
  ball.radius = 0.5f;  // world radius 2: from x 2 to 6
  add<PressProbe>(child);
  frames(1);

  struct Case {
    Vec3 through;  // a world point the ray is aimed at
    bool hits;
  };
  for (const Case c : {Case{{4, 0, 10}, true}, Case{{2.2f, 0, 10}, true}, Case{{1.8f, 0, 10}, false},
                       Case{{4, 1.9f, 10}, true}, Case{{4, 2.1f, 10}, false}}) {
    SCOPED_TRACE(testing::Message() << c.through.x << ", " << c.through.y);
    // Rays run parallel to z, so x and y alone decide: 2.2 and 1.8 lie either side of the ball's
    // left edge at x = 2, and 1.9 and 2.1 either side of its top at y = 2.
    const Ray r{Vec3(c.through.x, c.through.y, 0.0f), Vec3(0, 0, 1)};
    EXPECT_EQ(picking().pick(r) == &child, c.hits);
  }
  // A turned, stretched box: 1 x 1 x 1 scaled to 6 wide, then turned a quarter about y.
  platform::SceneObject& plank = make("Plank");
  plank.setLocalPosition(Vec3(20.0f, 0.0f, 0.0f));
  plank.setLocalScale(Vec3(6.0f, 1.0f, 1.0f));
  plank.setLocalRotation(platform::quatFromEuler(Vec3(0.0f, 90.0f, 0.0f)));  // its x now along world -z
  add<HitBox>(plank);
  // After the turn the plank covers x from 19.5 to 20.5 and z from -3 to 3. The ray at x = 21
  // would hit it unturned, and those at z = 2.9 and 3.1 bracket its new end. No frame runs after
  // the plank is made, so the pick has to see its current pose.
  EXPECT_EQ(picking().pick(Ray{Vec3(20.0f, 0.0f, -10.0f), Vec3(0, 0, 1)}), &plank);
  EXPECT_EQ(picking().pick(Ray{Vec3(21.0f, 0.0f, -10.0f), Vec3(0, 0, 1)}), nullptr);
  EXPECT_EQ(picking().pick(Ray{Vec3(10.0f, 0.0f, 2.9f), Vec3(1, 0, 0)}), &plank);
  EXPECT_EQ(picking().pick(Ray{Vec3(10.0f, 0.0f, 3.1f), Vec3(1, 0, 0)}), nullptr);
}

TEST_F(Picks, NothingBehindTheRayAndTheInsideIsHit) {
  platform::SceneObject& behind = box("Behind", Vec3(0.0f, 0.0f, -3.0f));
  platform::SceneObject& around = make("Around");
  add<HitSphere>(around).radius = 0.5f;
  add<PressProbe>(around);
  frames(1);
  EXPECT_EQ(picking().pick(Ray{Vec3(0.0f), Vec3(0, 0, 1)}), &around) << "the ray starts inside";
  // From z = 2 looking along +z both shapes lie behind the start, although the line through them
  // would meet both.
  EXPECT_EQ(picking().pick(Ray{Vec3(0.0f, 0.0f, 2.0f), Vec3(0, 0, 1)}), nullptr);
  EXPECT_EQ(picking().pick(Ray{Vec3(0.0f, 0.0f, 2.0f), Vec3(0, 0, -1)}), &around) << "the nearer of two";
  EXPECT_EQ(picking().pick(Ray{Vec3(0.0f, 0.0f, -1.0f), Vec3(0, 0, -1)}), &behind);
}

TEST_F(Picks, TheReleaseGoesToThePressedObjectWhereverThePointerIs) {
  platform::SceneObject& target = box("Target", Vec3(0.0f, 0.0f, 3.0f));
  frames(1);
  pressAt(400.0f, 300.0f);
  // This point is near the bottom left corner, where a ray misses the target, so the release can
  // only arrive through the object remembered from the press.
  pointerMove(10.0f, 10.0f);
  release();
  frames(1);
  EXPECT_EQ(target.getComponent<PressProbe>()->releases, 1);
}

TEST_F(Picks, TheMainCameraIsTheFirstShownCamera) {
  platform::SceneObject& second = make("Second");
  ViewCamera& other = add<ViewCamera>(second);
  EXPECT_EQ(ViewCamera::main(engine), &camera);
  eye.setActive(false);
  EXPECT_EQ(ViewCamera::main(engine), &other);
  engine.remove(&second);
  frames(1);
  EXPECT_EQ(ViewCamera::main(engine), nullptr);

  box("Box", Vec3(0.0f, 0.0f, 3.0f));
  frames(1);
  pressAt(400.0f, 300.0f);
  // Without a camera the press is logged and dropped, even with a box straight ahead, and it does
  // not count as a failure.
  EXPECT_TRUE(engine.log().contains("press at (400, 300) reaches no object: no camera is shown"));
  EXPECT_TRUE(failures.failures.empty());
}

TEST_F(Picks, AShapeDoesNotReplaceAPickerAlreadyInstalled) {
  platform::Engine other;
  other.log().setConsole(false);
  platform::SceneObject& o = other.createObject("Chosen");
  auto& probe = other.addComponent<PressProbe>(o);
  // The installed picker ignores the point and returns an object that has no shape, so a press
  // counted on the probe proves that adding the HitBox afterwards left this picker in place.
  other.setPicker([&](const Vec3&) { return &o; });
  platform::SceneObject& shaped = other.createObject("Shaped");
  other.addComponent<HitBox>(shaped);
  other.queuePressAt(Vec3(0.0f));
  other.step();
  EXPECT_EQ(probe.presses, 1);
}

}  // namespace
