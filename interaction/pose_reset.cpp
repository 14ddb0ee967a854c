#include "interaction/pose_reset.hpp"

#include "platform/runtime/engine.hpp"

namespace arbook::interaction {

void ResetCSharp::bind(platform::ClassBuilder<ResetCSharp>& b) {
  b.state("startPos", &ResetCSharp::startPos)
      .state("startRot", &ResetCSharp::startRot)
      .state("startScale", &ResetCSharp::startScale);
  b.handler("OnReset", &ResetCSharp::OnReset);
}

void ResetCSharp::onStart() {
  const platform::SceneObject& o = object();
  startPos = o.position();
  startRot = o.rotation();
  startScale = o.localScale();
}

void ResetCSharp::OnReset() {
  engine().log().info("Resetting original position");
  // Before the starting pose is taken there is nothing to go back to; the
  // model keeps the pose it has.
  if (!started()) return;
  platform::SceneObject& o = object();
  o.setPosition(startPos);
  o.setRotation(startRot);
  o.setLocalScale(startScale);
}

void ResetScaleAndPosition::bind(platform::ClassBuilder<ResetScaleAndPosition>&) {}

void ResetScaleAndPosition::Apply(platform::SceneObject& target, const platform::SceneObject& original) {
  target.setPosition(original.position());
  target.setLocalScale(original.localScale());
  target.setRotation(original.rotation());
}

}  // namespace arbook::interaction
