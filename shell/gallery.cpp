#include "shell/gallery.hpp"

#include <fmt/format.h>

#include "platform/components/ui.hpp"
#include "platform/core/object.hpp"

namespace arbook::shell {

void ModelGallery::bind(platform::ClassBuilder<ModelGallery>& b) {
  b.field("Models", &ModelGallery::Models)
      .field("Count", &ModelGallery::Count)
      .state("index", &ModelGallery::index)
      .handler("Next", &ModelGallery::Next)
      .handler("Previous", &ModelGallery::Previous);
}

void ModelGallery::onStart() { show(0); }
void ModelGallery::Next() { show(1); }
void ModelGallery::Previous() { show(-1); }

void ModelGallery::show(int step) {
  const auto& models = Models->children();
  const int n = int(models.size());
  if (n == 0) return;
  index = ((index + step) % n + n) % n;
  // The one shown goes on before the others go off, so one is always drawn.
  models[std::size_t(index)]->setActive(true);
  for (int i = 0; i < n; ++i)
    if (i != index && models[std::size_t(i)]->activeSelf()) models[std::size_t(i)]->setActive(false);
  if (platform::SceneObject* count = Count.get())
    if (auto* label = count->getComponent<platform::TextLabel>()) label->setText(fmt::format("{} of {}", index + 1, n));
}

}  // namespace arbook::shell
