// Scene objects: removal at the end of the frame, references that read empty
// once their object ends, objects kept across scenes, lookup by tag and by
// path, and poses under moved, turned and scaled parents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/runtime/engine.hpp"
#include "test_support.hpp"

namespace {

using enginetest::countOf;
using enginetest::journal;
using enginetest::nearVec;
using enginetest::note;
using enginetest::sameRotation;
using enginetest::turn;
using enginetest::withPrefix;
using platform::ComponentSlot;
using platform::NullReference;
using platform::ObjectRef;
using platform::ObjectSlot;
using platform::Quat;
using platform::SceneObject;
using platform::Vec3;

// Ticks, notes its ticks, and holds slots the scene data fills.
class ObHolder : public platform::Component {
  ARBOOK_CLASS(ObHolder)

 public:
  ObjectSlot Target;
  ComponentSlot<ObHolder> Peer;

 private:
  void onTick() override { note("tick:" + object().path() + "@" + std::to_string(engine().frame())); }
};

void ObHolder::bind(platform::ClassBuilder<ObHolder>& b) {
  b.field("Target", &ObHolder::Target).field("Peer", &ObHolder::Peer);
}

// Notes, as it ends, whether the component it watches reads as ended.
class EndWatcher : public platform::Component {
  ARBOOK_CLASS(EndWatcher)

 public:
  const platform::Component* watched = nullptr;
  ~EndWatcher() override {
    if (watched) note(std::string("watched ended: ") + (watched->ended() ? "yes" : "no"));
  }
};

void EndWatcher::bind(platform::ClassBuilder<EndWatcher>&) {}

// Notes, as it ends, the pose of an object it watches.
class PoseWatcher : public platform::Component {
  ARBOOK_CLASS(PoseWatcher)

 public:
  const SceneObject* watched = nullptr;
  ~PoseWatcher() override {
    if (!watched) return;
    const Vec3 p = watched->position();
    const Quat q = watched->rotation();
    note("watched pose: " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " " +
         std::to_string(q.w));
  }
};

void PoseWatcher::bind(platform::ClassBuilder<PoseWatcher>&) {}

class EngineObjects : public enginetest::EngineTest {
 protected:
  EngineObjects() {
    platform::ClassDB::instance().add<ObHolder>();
    platform::ClassDB::instance().add<EndWatcher>();
    platform::ClassDB::instance().add<PoseWatcher>();
  }
  SceneObject& make(std::string name, SceneObject* parent = nullptr) {
    return engine.createObject(std::move(name), parent);
  }
};

// ---------------------------------------------------------------- removal

TEST_F(EngineObjects, ARemovedObjectAndItsChildrenStayUntilTheEndOfTheFrame) {
  make("Stay");
  SceneObject& doomed = make("Doomed");
  SceneObject& child = make("Child", &doomed);
  auto& holder = engine.addComponent<ObHolder>(child);
  engine.step();
  const ObjectRef doomedRef(&doomed), childRef(&child);

  // Removed in the input phase of frame 2: during that frame all is still there.
  bool seenDuringFrame = false;
  engine.queueAction([&] {
    engine.remove(&doomed);
    seenDuringFrame = engine.find("Doomed/Child") == &child && doomedRef.get() == &doomed && child.alive() &&
                      holder.object().alive();
  });
  journal().clear();
  engine.step();
  EXPECT_TRUE(seenDuringFrame);
  EXPECT_EQ(countOf(journal(), "tick:Doomed/Child@2"), 1);  // still ticked in its last frame
  // Gone after it.
  EXPECT_EQ(engine.find("Doomed"), nullptr);
  EXPECT_EQ(engine.find("Doomed/Child"), nullptr);
  EXPECT_EQ(doomedRef.get(), nullptr);
  EXPECT_EQ(childRef.get(), nullptr);
  EXPECT_FALSE(doomedRef);
  EXPECT_EQ(engine.roots().size(), 1u);
  EXPECT_EQ(engine.objectCount(), 1u);
  journal().clear();
  engine.step();
  EXPECT_EQ(withPrefix("tick:Doomed"), std::vector<std::string>{});
}

TEST_F(EngineObjects, RemovingTwiceOrRemovingNothingIsHarmless) {
  SceneObject& parent = make("Parent");
  SceneObject& child = make("Child", &parent);
  make("Stay");
  const ObjectRef parentRef(&parent);
  engine.remove(&child);   // a child and then its parent, in one frame
  engine.remove(&parent);
  engine.remove(&parent);  // again in the same frame
  engine.remove(nullptr);
  engine.step();
  EXPECT_FALSE(parentRef);
  engine.remove(parentRef.get());  // a reference to an ended object reads null
  engine.step();
  ASSERT_EQ(engine.roots().size(), 1u);
  EXPECT_EQ(engine.roots()[0]->name(), "Stay");
  EXPECT_EQ(engine.objectCount(), 1u);
}

TEST_F(EngineObjects, RemovingAChildLeavesTheParentAndSiblings) {
  SceneObject& parent = make("Parent");
  SceneObject& a = make("A", &parent);
  make("B", &parent);
  engine.remove(&a);
  engine.step();
  ASSERT_EQ(parent.children().size(), 1u);
  EXPECT_EQ(parent.children()[0]->name(), "B");
  EXPECT_EQ(engine.find("Parent/A"), nullptr);
  EXPECT_NE(engine.find("Parent/B"), nullptr);
}

// ---------------------------------------------------------------- references

TEST_F(EngineObjects, ReferencesToAnEndedObjectReadEmptyEvenWhenItsPlaceIsReused) {
  SceneObject& target = make("Target");
  auto& peer = engine.addComponent<ObHolder>(target);
  const ObjectRef ref(&target);
  const ObjectSlot slot(&target);
  const ComponentSlot<ObHolder> componentSlot(&peer);
  ASSERT_EQ(componentSlot.get(), &peer);
  engine.remove(&target);
  engine.step();

  // New objects may take the ended one's place; the old references must not
  // see them.
  std::vector<SceneObject*> fresh;
  for (int i = 0; i < 8; ++i) engine.addComponent<ObHolder>(*fresh.emplace_back(&make("Fresh" + std::to_string(i))));
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_TRUE(slot.empty());
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_TRUE(componentSlot.empty());
  EXPECT_EQ(componentSlot.get(), nullptr);
  for (SceneObject* o : fresh) EXPECT_NE(ObjectRef(o), ref);
  // Reading through them is a null reference naming the slot's address.
  try {
    (void)*slot;
    ADD_FAILURE() << "reading an empty object slot did not throw";
  } catch (const NullReference& e) {
    EXPECT_EQ(e.slot(), &slot);
  }
  try {
    (void)componentSlot->Target;
    ADD_FAILURE() << "reading an empty component slot did not throw";
  } catch (const NullReference& e) {
    EXPECT_EQ(e.slot(), &componentSlot);
  }
}

constexpr const char* kLinkedScene = R"({"objects": [
  {"name": "Holder", "components": [{"class": "ObHolder", "fields": {"Target": "Box/Lid", "Peer": "Box"}}]},
  {"name": "Box", "components": [{"class": "ObHolder"}], "children": [{"name": "Lid"}]},
  {"name": "Keeper", "components": [{"class": "ObHolder", "fields": {"Target": "Box", "Peer": "Box"}}],
   "children": [{"name": "Kid", "components": [{"class": "ObHolder"}]}]}
]})";
constexpr const char* kOtherScene = R"({"objects": [{"name": "Fresh", "children": [{"name": "Lid"}]}]})";

TEST_F(EngineObjects, SlotsFilledByTheSceneReadEmptyAfterASceneSwitch) {
  openScenes({{"Linked", kLinkedScene}, {"Other", kOtherScene}});
  auto* holder = engine.find("Holder")->getComponent<ObHolder>();
  ASSERT_EQ(holder->Target.get(), engine.find("Box/Lid"));
  ASSERT_EQ(holder->Peer.get(), engine.find("Box")->getComponent<ObHolder>());
  // Copies held outside the scene, as a test or a kept object might.
  const ObjectSlot target = holder->Target;
  const ComponentSlot<ObHolder> peer = holder->Peer;
  const ObjectRef boxRef(engine.find("Box"));
  engine.keepAcrossScenes(*engine.find("Keeper"));
  auto* keeper = engine.find("Keeper")->getComponent<ObHolder>();
  engine.step();

  ASSERT_TRUE(engine.switchScene("Other"));
  engine.step();
  ASSERT_EQ(engine.sceneName(), "Other");
  EXPECT_TRUE(target.empty());
  EXPECT_TRUE(peer.empty());
  EXPECT_FALSE(boxRef);
  // The kept object's own slots into the old scene read empty too.
  EXPECT_TRUE(keeper->Target.empty());
  EXPECT_TRUE(keeper->Peer.empty());
  EXPECT_THROW((void)keeper->Target->name(), NullReference);
  // The new scene has an object at a path the old one used: no confusion.
  EXPECT_NE(engine.find("Fresh/Lid"), nullptr);
  EXPECT_EQ(target.get(), nullptr);
}

TEST_F(EngineObjects, AnObjectKeptAcrossScenesSurvivesWithItsChildrenAndKeepsTicking) {
  openScenes({{"Linked", kLinkedScene}, {"Other", kOtherScene}});
  // Marking a child keeps its whole top-level object.
  engine.keepAcrossScenes(*engine.find("Keeper/Kid"));
  SceneObject* keeper = engine.find("Keeper");
  engine.step();
  ASSERT_TRUE(engine.switchScene("Other"));
  engine.step();
  std::vector<std::string> roots;
  for (SceneObject* r : engine.roots()) roots.push_back(r->name());
  EXPECT_EQ(roots, (std::vector<std::string>{"Keeper", "Fresh"}));
  EXPECT_EQ(engine.find("Keeper"), keeper);
  EXPECT_NE(engine.find("Keeper/Kid"), nullptr);
  EXPECT_EQ(engine.find("Holder"), nullptr);
  EXPECT_EQ(engine.find("Box"), nullptr);
  journal().clear();
  engine.step();
  EXPECT_EQ(journal(), (std::vector<std::string>{"tick:Keeper@3", "tick:Keeper/Kid@3"}));
  // It survives a second switch as well, and objects created under it later join it.
  make("Late", keeper);
  ASSERT_TRUE(engine.switchScene("Linked"));
  engine.step();
  EXPECT_NE(engine.find("Keeper/Late"), nullptr);
  EXPECT_NE(engine.find("Holder"), nullptr);
  EXPECT_EQ(engine.find("Fresh"), nullptr);
}

TEST_F(EngineObjects, WhileAnEndingSceneIsFreedItsComponentsReadAsEnded) {
  // First the whole scene ends; then one object is kept across the switch.
  for (const bool keepOne : {false, true}) {
    SCOPED_TRACE(keepOne ? "an object kept" : "the whole scene");
    openScenes({{"Linked", kLinkedScene}, {"Other", kOtherScene}});
    SceneObject& parent = make("Parent");
    const auto& watched = engine.addComponent<ObHolder>(parent);
    // Children end first: the parent's component is still there, ending.
    engine.addComponent<EndWatcher>(make("Child", &parent)).watched = &watched;
    if (keepOne) engine.keepAcrossScenes(*engine.find("Keeper"));
    engine.step();
    journal().clear();
    ASSERT_TRUE(engine.switchScene("Other"));
    engine.step();
    EXPECT_EQ(countOf(journal(), "watched ended: yes"), 1);
    EXPECT_EQ(countOf(journal(), "watched ended: no"), 0);
    if (keepOne) {
      EXPECT_FALSE(engine.find("Keeper")->getComponent<ObHolder>()->ended());
    }
  }
}

TEST_F(EngineObjects, AScenesWorthOfObjectsPastAHugePageEndsAndItsPlacesServeTheNextOne) {
  // More objects than fill a huge page, so that the store of objects grows
  // into huge blocks on the way.
  constexpr int kObjects = 12000;
  std::string text = R"({"objects": [)";
  for (int i = 0; i < kObjects; ++i)
    text += (i ? "," : "") + std::string(R"({"name": "O)") + std::to_string(i) +
            R"(", "components": [{"class": "ObHolder"}]})";
  text += "]}";
  openScenes({{"Big", text}, {"Other", kOtherScene}});
  std::vector<ObjectRef> refs;
  for (const int i : {0, kObjects / 2, kObjects - 1}) {
    SceneObject* o = engine.find("O" + std::to_string(i));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->getComponent<ObHolder>(), nullptr);
    refs.emplace_back(o);
  }
  ASSERT_TRUE(engine.switchScene("Other"));
  engine.step();
  for (const ObjectRef& r : refs) EXPECT_FALSE(r);
  EXPECT_EQ(engine.objectCount(), 2u);
  ASSERT_TRUE(engine.switchScene("Big"));
  engine.step();
  EXPECT_EQ(engine.objectCount(), static_cast<std::size_t>(kObjects));
  EXPECT_EQ(engine.find("O" + std::to_string(kObjects - 1))->getComponent<ObHolder>()->Target.get(), nullptr);
  for (const ObjectRef& r : refs) EXPECT_FALSE(r);
}

// ---------------------------------------------------------------- lookup

TEST_F(EngineObjects, FindWithTagGivesTheFirstActiveObjectCarryingTheTag) {
  SceneObject& hiddenRoot = make("HiddenRoot");
  hiddenRoot.setTag("Logo");
  hiddenRoot.setActive(false);
  SceneObject& underHidden = make("UnderHidden", &hiddenRoot);
  underHidden.setTag("Logo");
  SceneObject& shown = make("Shown");
  SceneObject& shownChild = make("ShownChild", &shown);
  shownChild.setTag("Logo");
  SceneObject& later = make("Later");
  later.setTag("Logo");
  make("Untagged");

  EXPECT_EQ(engine.findWithTag("Logo"), &shownChild);
  shownChild.setActive(false);
  EXPECT_EQ(engine.findWithTag("Logo"), &later);
  later.setActive(false);
  EXPECT_EQ(engine.findWithTag("Logo"), nullptr);
  hiddenRoot.setActive(true);
  EXPECT_EQ(engine.findWithTag("Logo"), &hiddenRoot);
  EXPECT_EQ(engine.findWithTag("Nothing"), nullptr);
  EXPECT_EQ(engine.findWithTag("logo"), nullptr);  // tags match letter for letter
}

TEST_F(EngineObjects, FindByPathWalksNamesFromTheTop) {
  SceneObject& book = make("Book");
  SceneObject& ui = make("UI", &book);
  SceneObject& meow = make("Meow", &ui);
  SceneObject& hidden = make("Hidden", &book);
  hidden.setActive(false);
  SceneObject& inHidden = make("Deep", &hidden);
  SceneObject& second = make("Second");

  struct Case {
    const char* path;
    SceneObject* want;
  };
  for (const Case& c : {Case{"Book", &book}, Case{"Book/UI", &ui}, Case{"Book/UI/Meow", &meow},
                        Case{"Book/Hidden/Deep", &inHidden}, Case{"Second", &second}, Case{"UI", nullptr},
                        Case{"Meow", nullptr}, Case{"Book/Meow", nullptr}, Case{"Book/UI/Meow/X", nullptr},
                        Case{"", nullptr}, Case{"/Book", nullptr}, Case{"Book/", nullptr},
                        Case{"Book//UI", nullptr}, Case{"Nope/UI", nullptr}}) {
    EXPECT_EQ(engine.find(c.path), c.want) << "path '" << c.path << "'";
  }
  EXPECT_EQ(meow.path(), "Book/UI/Meow");
}

// ---------------------------------------------------------------- poses

struct ParentPose {
  const char* name;
  Vec3 position;
  Vec3 euler;
  Vec3 scale;
};

class EnginePoses : public EngineObjects, public ::testing::WithParamInterface<ParentPose> {
 protected:
  // Grandparent at the parameter's pose, parent moved and turned under it,
  // object under the parent.
  EnginePoses()
      : grand(make("Grand")), parent(make("Parent", &grand)), object(make("Object", &parent)) {
    grand.setLocalPosition(GetParam().position);
    grand.setLocalRotation(platform::quatFromEuler(GetParam().euler));
    grand.setLocalScale(GetParam().scale);
    parent.setLocalPosition({0.5f, -1.0f, 2.0f});
    parent.setLocalRotation(turn(30.0f, {1, 1, 0}));
    object.setLocalPosition({1.0f, 0.0f, 0.0f});
  }
  SceneObject& grand;
  SceneObject& parent;
  SceneObject& object;
};

TEST_P(EnginePoses, WorldPositionComposesTheParentsMoveTurnAndScale) {
  const ParentPose& p = GetParam();
  const Quat g = platform::quatFromEuler(p.euler);
  const Vec3 parentWorld = p.position + g * (p.scale * Vec3(0.5f, -1.0f, 2.0f));
  const Quat parentRot = g * turn(30.0f, {1, 1, 0});
  // Scales are local: the object's own offset is scaled by the grandparent's scale only.
  const Vec3 want = p.position + g * (p.scale * (Vec3(0.5f, -1.0f, 2.0f) + turn(30.0f, {1, 1, 0}) * Vec3(1, 0, 0)));
  EXPECT_TRUE(nearVec(parent.position(), parentWorld));
  EXPECT_TRUE(sameRotation(parent.rotation(), parentRot));
  EXPECT_TRUE(nearVec(object.position(), want));
  EXPECT_TRUE(sameRotation(object.rotation(), parentRot));
}

TEST_P(EnginePoses, SettingTheWorldPoseReadsBackTheSameWorldPose) {
  const Vec3 worldTargets[] = {{0, 0, 0}, {3, -2, 7}, {-1.5f, 0.25f, 10}};
  const Vec3 eulerTargets[] = {{0, 0, 0}, {10, 20, 30}, {0, 270, 0}, {80, 45, 300}};
  for (const Vec3& w : worldTargets) {
    object.setPosition(w);
    EXPECT_TRUE(nearVec(object.position(), w, 2e-4f));
    // Moving the object leaves its parent where it was.
    EXPECT_TRUE(nearVec(parent.localPosition(), {0.5f, -1.0f, 2.0f}));
  }
  for (const Vec3& e : eulerTargets) {
    const Vec3 before = object.position();
    object.setRotation(platform::quatFromEuler(e));
    EXPECT_TRUE(sameRotation(object.rotation(), platform::quatFromEuler(e), 0.02f));
    EXPECT_TRUE(nearVec(object.position(), before, 2e-4f));  // turning does not move it
    object.setEulerAngles(e);
    EXPECT_TRUE(sameRotation(object.rotation(), platform::quatFromEuler(e), 0.02f));
  }
}

TEST_P(EnginePoses, RotateSelfTurnsAboutTheObjectsOwnAxes) {
  object.setRotation(platform::quatFromEuler({15, 40, -20}));
  const Vec3 r0 = object.right(), u0 = object.up(), f0 = object.forward();
  // A quarter turn about its own x: right stays, forward dips to where down was.
  object.rotateSelf({90, 0, 0});
  EXPECT_TRUE(nearVec(object.right(), r0));
  EXPECT_TRUE(nearVec(object.forward(), -u0));
  object.rotateSelf({-90, 0, 0});
  // About its own y: up stays, forward turns to where right was.
  object.rotateSelf({0, 90, 0});
  EXPECT_TRUE(nearVec(object.up(), u0));
  EXPECT_TRUE(nearVec(object.forward(), r0));
  object.rotateSelf({0, -90, 0});
  // About its own z: forward stays, right turns to where up was.
  object.rotateSelf({0, 0, 90});
  EXPECT_TRUE(nearVec(object.forward(), f0));
  EXPECT_TRUE(nearVec(object.right(), u0));
  // In world terms: the new rotation is the old one followed by the Euler turn in its own frame.
  const Quat before = object.rotation();
  object.rotateSelf({12, -34, 56});
  EXPECT_TRUE(sameRotation(object.rotation(), before * platform::quatFromEuler({12, -34, 56})));
}

TEST_P(EnginePoses, RotateAroundMovesAndTurnsAboutAWorldLine) {
  object.setPosition({2, 0, 0});
  object.setRotation(Quat(1, 0, 0, 0));
  // A quarter turn about the vertical line through (1, 0, 0): +x swings to -z.
  object.rotateAround({1, 0, 0}, {0, 2, 0}, 90.0f);  // the axis need not be of unit length
  EXPECT_TRUE(nearVec(object.position(), {1, 0, -1}));
  EXPECT_TRUE(sameRotation(object.rotation(), platform::quatFromEuler({0, 90, 0})));
  // A point on the line stays put and only turns.
  object.setPosition({1, 5, 0});
  object.rotateAround({1, 0, 0}, {0, 1, 0}, 45.0f);
  EXPECT_TRUE(nearVec(object.position(), {1, 5, 0}));
  EXPECT_TRUE(sameRotation(object.rotation(), platform::quatFromEuler({0, 135, 0})));
  // A zero axis changes nothing.
  object.rotateAround({0, 0, 0}, {0, 0, 0}, 90.0f);
  EXPECT_TRUE(nearVec(object.position(), {1, 5, 0}));
}

TEST_P(EnginePoses, TranslateSelfMovesAlongTheObjectsOwnDirectionsInWorldUnits) {
  object.setRotation(platform::quatFromEuler({0, 90, 0}));  // forward is +x, right is -z
  const Vec3 start = object.position();
  object.translateSelf({0, 0, 2});
  EXPECT_TRUE(nearVec(object.position(), start + Vec3(2, 0, 0)));
  object.translateSelf({1, 0, 0});
  EXPECT_TRUE(nearVec(object.position(), start + Vec3(2, 0, -1)));
  object.translateSelf({0, -3, 0});
  EXPECT_TRUE(nearVec(object.position(), start + Vec3(2, -3, -1)));
  EXPECT_TRUE(sameRotation(object.rotation(), platform::quatFromEuler({0, 90, 0})));
}

TEST_P(EnginePoses, EulerAnglesReadBackInTheRangeFromZeroTo360) {
  object.setEulerAngles({-10, -100, -170});
  for (const Vec3& e : {object.eulerAngles(), object.localEulerAngles()}) {
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
  }
  EXPECT_TRUE(sameRotation(platform::quatFromEuler(object.eulerAngles()), object.rotation(), 0.02f));
}

INSTANTIATE_TEST_SUITE_P(
    ParentPoses, EnginePoses,
    ::testing::Values(ParentPose{"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                      ParentPose{"moved", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}},
                      ParentPose{"turned", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}},
                      ParentPose{"moved_turned", {-4, 1, 2}, {30, -60, 15}, {1, 1, 1}},
                      ParentPose{"moved_turned_scaled", {2, -1, 0.5f}, {0, 45, 0}, {2, 2, 2}}),
    [](const ::testing::TestParamInfo<ParentPose>& info) { return std::string(info.param.name); });

TEST_F(EngineObjects, AChildUnderAPageTurned90DegreesEndsUpWhereTheLayoutSays) {
  // A page at (0, 0, 1) turned 90 degrees about y and scaled 0.2; its child is
  // authored 0.5 up and turned 45 degrees about y.
  SceneObject& page = make("Page");
  page.setPosition({0, 0, 1});
  page.setRotation(platform::quatFromEuler({0, 90, 0}));
  page.setLocalScale(Vec3(0.2f));
  SceneObject& cat = make("Cat", &page);
  cat.setLocalPosition({0, 0.5f, 0});
  cat.setLocalRotation(platform::quatFromEuler({0, 45, 0}));
  EXPECT_TRUE(nearVec(cat.position(), {0, 0.1f, 1}));
  EXPECT_TRUE(nearVec(cat.eulerAngles(), {0, 135, 0}, 1e-3f));
  EXPECT_TRUE(nearVec(cat.localScale(), {1, 1, 1}));
}

}  // namespace

// ---------------------------------------------------------------- world poses

namespace {

// The world matrix as the product of the local poses, worked out afresh.
glm::mat4 composed(const SceneObject& o) {
  glm::mat4 m(1.0f);
  for (const SceneObject* p = &o; p; p = p->parent()) {
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), p->localPosition()) * glm::mat4_cast(p->localRotation()) *
                            glm::scale(glm::mat4(1.0f), p->localScale());
    m = local * m;
  }
  return m;
}

::testing::AssertionResult sameMatrix(const glm::mat4& is, const glm::mat4& want) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (std::fabs(is[c][r] - want[c][r]) > 1e-4f)
        return ::testing::AssertionFailure() << "element [" << c << "][" << r << "] is " << is[c][r] << ", not "
                                             << want[c][r];
  return ::testing::AssertionSuccess();
}

}  // namespace

// World poses are kept between reads; every write to the object or to any
// ancestor must show in the next read of the whole subtree, however the
// reads and writes interleave.
TEST_F(EngineObjects, KeptWorldPosesFollowEveryWriteAboveThem) {
  SceneObject& top = engine.createObject("Top");
  SceneObject& mid = engine.createObject("Mid", &top);
  SceneObject& leaf = engine.createObject("Leaf", &mid);
  SceneObject& sibling = engine.createObject("Sibling", &mid);
  const std::vector<std::pair<const char*, std::function<void()>>> writes{
      {"top position", [&] { top.setLocalPosition({1, 2, 3}); }},
      {"mid rotation", [&] { mid.setLocalRotation(platform::quatFromEuler({10, 20, 30})); }},
      {"top scale", [&] { top.setLocalScale({2, 1, 0.5f}); }},
      {"leaf world position", [&] { leaf.setPosition({0.5f, -1, 4}); }},
      {"mid world rotation", [&] { mid.setRotation(platform::quatFromEuler({0, 90, 0})); }},
      {"top turned about a point", [&] { top.rotateAround({1, 0, 0}, {0, 1, 0}, 30.0f); }},
      {"mid turned about itself", [&] { mid.rotateSelf({5, 0, 0}); }},
      {"leaf moved along itself", [&] { leaf.translateSelf({0, 0, 1}); }},
      {"the same write again", [&] { top.setLocalPosition({1, 2, 3}); }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    // Read first, so that the values are kept when the write comes.
    for (const SceneObject* o : {&top, &mid, &leaf, &sibling}) (void)o->worldInverse(), (void)o->rotation();
    write();
    for (const SceneObject* o : {&top, &mid, &leaf, &sibling}) {
      SCOPED_TRACE(o->path());
      const glm::mat4 want = composed(*o);
      EXPECT_TRUE(sameMatrix(o->worldMatrix(), want));
      EXPECT_TRUE(sameMatrix(o->worldInverse(), glm::inverse(want)));
      EXPECT_TRUE(nearVec(o->position(), Vec3(want[3])));
      Quat q = o->localRotation();
      for (const SceneObject* p = o->parent(); p; p = p->parent()) q = p->localRotation() * q;
      EXPECT_TRUE(sameRotation(o->rotation(), q));
    }
  }
  // A world position written under a turned, unevenly scaled parent reads back.
  leaf.setPosition({3, 1, -2});
  EXPECT_TRUE(nearVec(leaf.position(), {3, 1, -2}));
}

// A world pose is made local when it is first read, not when it is written.
// Whatever moves above the object in between, and whichever read comes
// first, the local pose must be bit for bit the one worked out at the write,
// under the parent's pose of that moment.
TEST_F(EngineObjects, AWorldPoseReadLateIsTheOneWorkedOutWhenItWasWritten) {
  struct Case {
    const char* what;
    std::function<void(SceneObject& top, SceneObject& mid, SceneObject& leaf)> between;
  };
  const std::vector<Case> cases{
      {"nothing", [](SceneObject&, SceneObject&, SceneObject&) {}},
      {"the parent turned", [](SceneObject&, SceneObject& mid, SceneObject&) { mid.setLocalRotation(turn(50.0f, {0, 1, 1})); }},
      {"the parent turned in world space",
       [](SceneObject&, SceneObject& mid, SceneObject&) { mid.setRotation(platform::quatFromEuler({0, 90, 0})); }},
      {"the parent moved", [](SceneObject&, SceneObject& mid, SceneObject&) { mid.setPosition({4, 0, -1}); }},
      {"the parent turned about itself", [](SceneObject&, SceneObject& mid, SceneObject&) { mid.rotateSelf({0, 0, 25}); }},
      {"the top scaled", [](SceneObject& top, SceneObject&, SceneObject&) { top.setLocalScale({2, 1, 0.5f}); }},
      {"the top turned about a point",
       [](SceneObject& top, SceneObject&, SceneObject&) { top.rotateAround({1, 0, 0}, {0, 1, 0}, 30.0f); }},
      {"the object's own scale written", [](SceneObject&, SceneObject&, SceneObject& leaf) { leaf.setLocalScale({3, 3, 3}); }},
  };
  using Read = std::function<void(const SceneObject&)>;
  const std::vector<std::pair<const char*, Read>> reads{
      {"local pose", [](const SceneObject& o) { (void)o.localPosition(), (void)o.localRotation(); }},
      {"world rotation", [](const SceneObject& o) { (void)o.rotation(); }},
      {"world position", [](const SceneObject& o) { (void)o.position(); }},
      {"world matrix", [](const SceneObject& o) { (void)o.worldMatrix(); }},
      {"world inverse", [](const SceneObject& o) { (void)o.worldInverse(); }},
  };
  const auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  for (const Case& c : cases) {
    for (const auto& [readName, read] : reads) {
      SCOPED_TRACE(std::string(c.what) + ", then the " + readName + " read");
      SceneObject& top = engine.createObject("Top");
      SceneObject& mid = engine.createObject("Mid", &top);
      SceneObject& leaf = engine.createObject("Leaf", &mid);
      top.setLocalPosition({1, 2, 3});
      top.setLocalRotation(platform::quatFromEuler({10, 20, 30}));
      mid.setLocalPosition({0.5f, -1, 2});
      mid.setLocalRotation(turn(30.0f, {1, 1, 0}));
      const Vec3 worldPosition(0.3f, -2.0f, 5.0f);
      const Quat worldRotation = platform::quatFromEuler({40, 70, -15}) * 1.5f;  // not of unit length
      // What the write must come to, worked out at once.
      const Vec3 wantPosition = Vec3(mid.worldInverse() * glm::vec4(worldPosition, 1.0f));
      const Quat wantRotation = glm::normalize(glm::inverse(mid.rotation()) * glm::normalize(worldRotation));
      leaf.setPosition(worldPosition);
      leaf.setRotation(worldRotation);
      c.between(top, mid, leaf);
      (void)mid.rotation(), (void)mid.worldInverse();  // the parent's new pose read by something else first
      read(leaf);
      EXPECT_TRUE(sameBits(leaf.localPosition(), wantPosition));
      EXPECT_TRUE(sameBits(leaf.localRotation(), wantRotation));
      engine.remove(&top);
      engine.step();
    }
  }
}

// A world pose written under a moved, turned and scaled parent reads back as
// it was given until it is made local, and the local pose it is made into
// gives the same world pose to within rounding.
TEST_F(EngineObjects, AWorldPoseNotYetMadeLocalReadsBackAsGiven) {
  SceneObject& top = engine.createObject("Top");
  SceneObject& leaf = engine.createObject("Leaf", &top);
  top.setLocalPosition({1, 2, 3});
  top.setLocalRotation(platform::quatFromEuler({10, 20, 30}));
  top.setLocalScale({2, 1, 0.5f});
  const Vec3 worldPosition(0.3f, -2.0f, 5.0f);
  const Quat worldRotation = platform::quatFromEuler({40, 70, 345}) * 1.5f;  // not of unit length
  const auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  leaf.setPosition(worldPosition);
  leaf.setRotation(worldRotation);
  EXPECT_TRUE(sameBits(leaf.position(), worldPosition));
  EXPECT_TRUE(sameBits(leaf.eulerAngles(), platform::eulerFromQuat(worldRotation)));
  EXPECT_TRUE(sameBits(leaf.rotation(), glm::normalize(worldRotation)));
  (void)leaf.localPosition(), (void)leaf.localRotation();
  top.setLocalScale({2, 1, 0.5f});  // the kept world values cleared, so they are worked out from the local pose
  EXPECT_TRUE(nearVec(leaf.position(), worldPosition, 1e-5f));
  EXPECT_TRUE(sameRotation(leaf.rotation(), glm::normalize(worldRotation), 0.01f));
  EXPECT_TRUE(nearVec(leaf.eulerAngles(), {40, 70, 345}, 0.01f));
}

// Children end before their parents: a parent's component that reads, as it
// ends, a child whose world pose was written and never read gets that pose,
// though the child has already gone back to the store of objects.
TEST_F(EngineObjects, AnEndingComponentReadsTheUnreadWorldPoseOfAChildThatEndedFirst) {
  SceneObject& parent = make("Parent");
  SceneObject& child = make("Child", &parent);
  engine.addComponent<PoseWatcher>(parent).watched = &child;
  child.setPosition({1.5f, 2, 3});
  child.setRotation(Quat(1, 0, 0, 0));
  journal().clear();
  engine.remove(&parent);
  engine.step();
  EXPECT_EQ(countOf(journal(), "watched pose: 1.500000 2.000000 3.000000 1.000000"), 1);
}
