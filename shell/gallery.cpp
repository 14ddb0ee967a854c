/*
 * Steps through the children of one object, keeping a single child active, and can swing that
 * parent to and fro. onStart stores the parent's pose and shows the first child; Next and Previous
 * go through show, which also restarts the swing that onTick advances.
 */
#include "shell/gallery.hpp"

#include <fmt/format.h>

#include <cmath>
#include <numbers>

#include "platform/components/ui.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook::shell {

void ModelGallery::bind(platform::ClassBuilder<ModelGallery>& b) {
  b.field("Models", &ModelGallery::Models)
      .field("Count", &ModelGallery::Count)
      .field("swing", &ModelGallery::swing)
      .field("swingSeconds", &ModelGallery::swingSeconds)
      .state("index", &ModelGallery::index)
      .state("swingTime", &ModelGallery::swingTime)
      .handler("Next", &ModelGallery::Next)
      .handler("Previous", &ModelGallery::Previous);
}

void ModelGallery::onStart() {
  // Must be read before show, which writes this pose back when there is a swing.
  front = Models->localRotation();
  show(0);
}

void ModelGallery::onTick() {
  if (swing == 0.0f || swingSeconds <= 0.0f) return;
  platform::SceneObject* models = Models.get();
  if (!models) return;
  swingTime += engine().deltaTime();
  // With swing 30 and swingSeconds 6, the angle is 30 at 1.5 seconds, 0 at 3 and -30 at 4.5. It is
  // applied to the stored pose and not to the current one, so errors don't build up.
  const float angle = swing * std::sin(2.0f * std::numbers::pi_v<float> * swingTime / swingSeconds);
  models->setLocalRotation(front * platform::quatFromEuler(platform::Vec3(0.0f, angle, 0.0f)));
}

void ModelGallery::Next() { show(1); }
void ModelGallery::Previous() { show(-1); }

void ModelGallery::show(int step) {
  const auto& models = Models->children();
  const int n = int(models.size());
  if (n == 0) return;
  // Adding n keeps the result from going negative: with 3 models, stepping back from 0 gives (-1 +
  // 3) % 3 = 2.
  index = ((index + step) % n + n) % n;
  // Each model comes up facing the viewer, its swing starting again.
  swingTime = 0.0f;
  if (swing != 0.0f) Models->setLocalRotation(front);
  // The one shown goes on before the others go off, so one is always drawn.
  models[std::size_t(index)]->setActive(true);
  for (int i = 0; i < n; ++i)
    if (i != index && models[std::size_t(i)]->activeSelf()) models[std::size_t(i)]->setActive(false);
  if (platform::SceneObject* count = Count.get())
    if (auto* label = count->getComponent<platform::TextLabel>()) label->setText(fmt::format("{} of {}", index + 1, n));
}

}  // namespace arbook::shell
