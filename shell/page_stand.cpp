#include "shell/page_stand.hpp"

#include <glm/geometric.hpp>

#include "platform/core/object.hpp"
#include "platform/runtime/tracker.hpp"

namespace arbook::shell {

namespace {
// How much `m` stretches each of its axes.
platform::Vec3 axisScales(const glm::mat4& m) {
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}
}  // namespace

void StandOnFoundPage::bind(platform::ClassBuilder<StandOnFoundPage>& b) {
  b.field("Pages", &StandOnFoundPage::Pages)
      .field("Pose", &StandOnFoundPage::Pose)
      .field("Figure", &StandOnFoundPage::Figure);
}

const platform::PageAnchor* StandOnFoundPage::page() const {
  return current_ < 0 ? nullptr : anchors_[std::size_t(current_)].anchor.get();
}

void StandOnFoundPage::onStart() { collect(); }

void StandOnFoundPage::collect() {
  anchors_.clear();
  for (platform::SceneObject* child : Pages->children())
    if (auto* anchor = child->getComponent<platform::PageAnchor>())
      anchors_.push_back({platform::ComponentSlot<platform::PageAnchor>(anchor), false});
}

void StandOnFoundPage::onTick() {
  platform::SceneObject& pose = *Pose;
  platform::SceneObject& self = *Figure;
  // A page found since the last tick takes the figure; a page lost gives it
  // to one still tracked.
  int tracked = -1;
  for (std::size_t i = 0; i < anchors_.size(); ++i) {
    Anchor& a = anchors_[i];
    const platform::PageAnchor* anchor = a.anchor.get();
    const bool now = anchor && !anchor->ended() && anchor->tracked();
    if (now && !a.tracked) current_ = int(i);
    if (now) tracked = int(i);
    a.tracked = now;
  }
  if (current_ >= 0 && !anchors_[std::size_t(current_)].tracked && tracked >= 0) current_ = tracked;
  const platform::PageAnchor* anchor = page();
  if (!anchor || anchor->ended()) return;

  const platform::SceneObject& sheet = anchor->object();
  const glm::mat4& onPage = sheet.worldMatrix();
  self.setPosition(platform::Vec3(onPage * glm::vec4(pose.position(), 1.0f)));
  self.setRotation(sheet.rotation() * pose.rotation());
  // The page's scale times `Pose`'s, less what the parent gives already (a
  // page anchor is scaled alike on every axis by its size).
  platform::Vec3 scale = axisScales(onPage).x * axisScales(pose.worldMatrix());
  if (const platform::SceneObject* parent = self.parent()) scale /= axisScales(parent->worldMatrix());
  self.setLocalScale(scale);
}

}  // namespace arbook::shell
