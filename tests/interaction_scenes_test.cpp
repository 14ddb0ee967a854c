// The interaction components as the bundled scenes wire them: every model of
// "Leafwise" can be pressed, pinched, dragged and reset, every page anchor
// smooths its pose; "General" drives its demo cube and camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "interaction/drag_rotation.hpp"
#include "interaction/move_camera.hpp"
#include "interaction/page_pose_filter.hpp"
#include "interaction/pinch_scaling.hpp"
#include "interaction/pose_reset.hpp"
#include "interaction/transform_extend.hpp"
#include "interaction_fixture.hpp"
#include "platform/components/camera.hpp"
#include "platform/components/collider.hpp"
#include "platform/components/ui.hpp"
#include "platform/core/content.hpp"

namespace {

namespace ix = arbook::interaction;
using platform::SceneObject;

// Runs against the real content folder of the source tree, so editing a scene there can break
// these tests. Each test opens one scene, then finds objects by path or by the component they
// carry and checks how they are wired.
class BundledScene : public arbook::testing::EngineTest {
 protected:
  void open(const std::string& name) {
    // Content has to be set before openScene can find the scene by name.
    engine.setContent(std::make_shared<const platform::Content>(
        platform::Content::load(std::filesystem::path(ARBOOK_SOURCE_DIR) / "content")));
    engine.openScene(name);
    frames(1);
  }
  // Walks the tree depth first with a stack of its own. Roots and children are pushed in reverse
  // so the first comes off first: roots A and D, with B and C under A, come out as A, B, C, D. The
  // engine keeps ownership of the objects.
  std::vector<SceneObject*> all() const {
    std::vector<SceneObject*> out, stack(engine.roots().rbegin(), engine.roots().rend());
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      out.push_back(o);
      stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
    }
    return out;
  }
  template <class T>
  std::vector<SceneObject*> carrying() const {
    std::vector<SceneObject*> out;
    for (SceneObject* o : all())
      if (o->getComponent<T>()) out.push_back(o);
    return out;
  }
  // Throws with the path in the message, so a renamed object fails the test clearly instead of
  // being used through a null pointer.
  SceneObject& at(const std::string& path) {
    SceneObject* o = engine.find(path);
    if (!o) throw std::invalid_argument("no object " + path);
    return *o;
  }
};

TEST_F(BundledScene, EveryLeafwiseModelCanBePressedPinchedDraggedAndReset) {
  open("Leafwise");
  const std::vector<SceneObject*> models = carrying<ix::rotateController>();
  // Without the fixed count, an empty list would skip the loop and pass.
  ASSERT_EQ(models.size(), 59u);
  for (SceneObject* m : models) {
    SCOPED_TRACE(m->path());
    EXPECT_NE(m->getComponent<ix::onClickForScaling>(), nullptr);
    EXPECT_NE(m->getComponent<ix::ResetCSharp>(), nullptr);
    EXPECT_NE(m->getComponent<platform::HitShape>(), nullptr);
    EXPECT_NE(m->getComponent<platform::MeshView>(), nullptr);
    EXPECT_EQ(m->parent()->parent(), engine.find("Pages")) << "a model stands on its page";
  }
  // The loop found this component on all 59 models, so a total of 59 means no other object can be
  // pressed as a pinch target.
  EXPECT_EQ(carrying<ix::onClickForScaling>().size(), 59u);
  // One scaler serves all models, since the pressed target is shared by the class.
  EXPECT_EQ(carrying<ix::CSharpscaling>().size(), 1u);
  EXPECT_FALSE(carrying<ix::Rotation>().empty());
  ASSERT_NE(platform::ViewCamera::main(engine), nullptr);
}

TEST_F(BundledScene, EachLeafwiseResetButtonResetsTheModelOfItsName) {
  open("Leafwise");
  const SceneObject& buttons = at("Canvas/ResetButtons");
  // Fewer than the 59 models: with one binding per button, at least two models have no button
  // here.
  ASSERT_EQ(buttons.children().size(), 57u);
  for (const SceneObject* b : buttons.children()) {
    SCOPED_TRACE(b->path());
    const auto* button = b->getComponent<platform::Button>();
    ASSERT_NE(button, nullptr);
    // Exactly one, so a button cannot reset a second model too. The next line also relies on it
    // being there.
    ASSERT_EQ(button->clicked.bindings().size(), 1u);
    const platform::Binding& on = button->clicked.bindings()[0];
    ASSERT_NE(on.object.get(), nullptr);
    // A model named Bat would need a button named ResetBat.
    EXPECT_EQ("Reset" + on.object.get()->name(), b->name());
    EXPECT_EQ(on.component, on.object.get()->getComponent<ix::ResetCSharp>());
    EXPECT_EQ(on.handler->name, "OnReset");
  }
}

TEST_F(BundledScene, EveryLeafwisePageAnchorSmoothsWithTheDefaultThresholds) {
  open("Leafwise");
  const SceneObject& pages = at("Pages");
  ASSERT_EQ(pages.children().size(), 61u);
  for (const SceneObject* p : pages.children()) {
    SCOPED_TRACE(p->path());
    const auto* a = p->getComponent<ix::SmoothedPageAnchor>();
    ASSERT_NE(a, nullptr);
    // The tracker looks an anchor up by this string, so it has to agree with the name of the
    // object.
    EXPECT_EQ(a->page, p->name());
    // These five values equal those of a freshly added anchor; the scene must not bring different
    // ones.
    EXPECT_EQ(a->rotMin, 3.0f);
    EXPECT_EQ(a->rotMax, 6.0f);
    EXPECT_EQ(a->trasMin, 0.06f);
    EXPECT_EQ(a->trasMax, 0.13f);
    EXPECT_EQ(a->lerpT, 0.2f);
  }
}

TEST_F(BundledScene, GeneralDrivesItsCubeAndItsCamera) {
  open("General");
  SceneObject& cube = at("Cube");
  const auto* te = cube.getComponent<ix::TransformExtend>();
  ASSERT_NE(te, nullptr);
  // Only the sign matters here, so the speeds can be tuned in the scene without touching the test.
  EXPECT_GT(te->positionSpeed, 0.0f);
  EXPECT_GT(te->rotationSpeed, 0.0f);
  EXPECT_GT(te->scaleSpeed.x, 0.0f);
  EXPECT_TRUE(te->loopPosition && te->loopRotation && te->loopScale);
  // Compares pointers: the demo must refer to the component on this very cube.
  EXPECT_EQ(at("Demo").getComponent<ix::SpacebarToTriggerDemo>()->te.get(), te);

  SceneObject& camera = at("Camera");
  EXPECT_NE(camera.getComponent<ix::MoveCamera>(), nullptr);
  // The main view is the camera that also carries MoveCamera, so moving it moves what is seen.
  EXPECT_EQ(platform::ViewCamera::main(engine), camera.getComponent<platform::ViewCamera>());
}

}  // namespace
