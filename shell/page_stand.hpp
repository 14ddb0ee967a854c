#pragma once
// A figure shared by every page of a book that stands on whichever page was
// found last, wherever that page is held.
#include <vector>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

namespace platform {
class PageAnchor;
}

namespace arbook::shell {

// Every frame tick, places `Figure` on the page found last among the page
// anchors that are children of `Pages`, as if `Pose`'s own pose were given
// in that page's units: `Figure`'s world pose becomes the page's pose times
// `Pose`'s. So `Pose` may sit at the scene's root and be moved by a pose
// motion, while `Figure` (a child of it, say) stands on the page. When the
// page found last is lost, `Figure` goes to another page still tracked;
// with none tracked it stays where it was. `Figure`'s scale is worked out
// under its own parent, whatever that is. It ticks only while its object is
// shown: placed on `Pose` after the motion that moves it, it ticks after the
// motion, so `Figure` is laid down with the pose of the same frame. While
// hidden it sees nothing: when it ticks again, a page tracked now that was
// not when it last ticked counts as found last; a page lost and found again
// in between does not. It gathers the anchors when it starts. An empty `Pages`, `Pose` or `Figure`
// stops the tick there (a contained null reference).
class StandOnFoundPage : public platform::Component {
  ARBOOK_CLASS(StandOnFoundPage)

 public:
  platform::ObjectSlot Pages;   // the object whose children are the page anchors
  platform::ObjectSlot Pose;    // the object whose pose is read in page units
  platform::ObjectSlot Figure;  // the object placed on the page

  // The page anchor the figure stands on, or null before any page is found.
  const platform::PageAnchor* page() const;

 private:
  void onStart() override;
  void onTick() override;
  void collect();

  struct Anchor {
    platform::ComponentSlot<platform::PageAnchor> anchor;  // empty once its object is gone
    bool tracked;                                          // as it was in the last tick
  };
  std::vector<Anchor> anchors_;  // filled once, when the scene starts
  int current_ = -1;             // index into anchors_
};

}  // namespace arbook::shell
