#include "shell/intro.hpp"

#include <fmt/format.h>

#include "platform/components/animation.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook::shell {

namespace {

// The intro's timetable. Waits are game time, each counted from its step.
constexpr float kLogoAndTextWait = 4.0f;
constexpr float kFadeWait = 1.0f;
constexpr float kFirstScreenWait = 1.2f;

}  // namespace

void AnimationController::bind(platform::ClassBuilder<AnimationController>& b) {
  b.field("AnimObj", &AnimationController::AnimObj);
}

void AnimationController::onStart() { startRoutine(Intro(), "Intro"); }

platform::Routine AnimationController::Intro() {
  // Logo and text start together, so the player must hold them on two layers.
  play("LogoAnim");
  play("TextAnim");
  co_await platform::waitSeconds(kLogoAndTextWait);

  play("LogoAnimFade");
  co_await platform::waitSeconds(kFadeWait);

  removeTagged("Finish");
  play("FirstScreenAnim");
  co_await platform::waitSeconds(kFirstScreenWait);

  removeTagged("FirstScreen");
}

// The player is looked up on every play, not kept between steps.
void AnimationController::play(const char* state) {
  auto* player = AnimObj->getComponent<platform::AnimationPlayer>();
  if (!player) throw platform::NullReference(fmt::format("the AnimationPlayer on '{}'", AnimObj->path()));
  player->play(state);
}

void AnimationController::removeTagged(const char* tag) {
  platform::SceneObject* overlay = engine().findWithTag(tag);
  if (!overlay) {
    engine().log().warn(
        fmt::format("AnimationController on '{}': no shown object is tagged '{}', nothing removed", object().path(), tag));
    return;
  }
  engine().remove(overlay);
}

}  // namespace arbook::shell
