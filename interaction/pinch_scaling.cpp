#include "interaction/pinch_scaling.hpp"

#include "platform/runtime/engine.hpp"

namespace arbook::interaction {

namespace {

// The scaling target of one engine: made with the engine's first use of it,
// kept across scene switches until the engine ends.
struct ScalingTarget : platform::EngineService {
  explicit ScalingTarget(platform::Engine&) {}
  platform::ObjectSlot target;
};

}  // namespace

platform::ObjectSlot& CSharpscaling::ScaleTransform(platform::Engine& engine) {
  return engine.service<ScalingTarget>().target;
}

void CSharpscaling::bind(platform::ClassBuilder<CSharpscaling>& b) {
  b.sharedField("ScaleTransform", +[](platform::Component& c) -> platform::ObjectSlot& {
    return ScaleTransform(c.engine());
  });
  b.field("initialFingersDistance", &CSharpscaling::initialFingersDistance)
      .field("initialScale", &CSharpscaling::initialScale);
}

void CSharpscaling::onCreate() { target_ = &ScaleTransform(engine()); }

void CSharpscaling::onTick() {
  platform::ObjectSlot& ScaleTransform = *target_;
  const std::vector<platform::Touch>& touches = engine().input().touches;
  if (touches.size() < 2) return;
  // The second touch drives the gesture; the first is the other end of the
  // distance; any further touches play no part.
  const platform::Touch& first = touches[0];
  const platform::Touch& second = touches[1];
  const float distance = glm::distance(first.position, second.position);

  if (second.phase == platform::TouchPhase::Began) {
    initialFingersDistance = distance;
    startTarget_ = {};
    initialScale = ScaleTransform->localScale();  // an empty target stops here
    startTarget_ = ScaleTransform.get();
    startTouch0_ = first.id;
    startTouch1_ = second.id;
    return;
  }

  platform::SceneObject& target = *ScaleTransform;
  // No start recorded for this target and these two fingers (the target was
  // chosen mid-pinch, or the first finger lifted and a third took its
  // place), or the fingers began on one point: there is no ratio to apply.
  if (startTarget_.get() != &target || first.id != startTouch0_ || second.id != startTouch1_) return;
  if (!(initialFingersDistance > 0.0f)) return;
  target.setLocalScale(initialScale * (distance / initialFingersDistance));
}

void onClickForScaling::bind(platform::ClassBuilder<onClickForScaling>&) {}

void onClickForScaling::onPress() { CSharpscaling::ScaleTransform(engine()) = platform::ObjectSlot(&object()); }

}  // namespace arbook::interaction
