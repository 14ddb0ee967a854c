/*
 * Adds the shell's component classes, from scene loaders and panel boards to the gallery, to the
 * single shared ClassDB when registerShellClasses is called.
 */
#include "shell/register.hpp"

#include "platform/core/classdb.hpp"
#include "shell/display.hpp"
#include "shell/gallery.hpp"
#include "shell/intro.hpp"
#include "shell/links.hpp"
#include "shell/page_stand.hpp"
#include "shell/panels.hpp"
#include "shell/scene_loader.hpp"

namespace arbook {

// A new shell component needs its header included above and an add line here; the template
// argument must be the complete class.
void registerShellClasses() {
  auto& db = platform::ClassDB::instance();
  db.add<shell::SceneLoader>();
  db.add<shell::SceneLoading>();
  db.add<shell::LoadingAnim>();
  db.add<shell::Home>();
  db.add<shell::AnimationController>();
  db.add<shell::BooksActivation>();
  db.add<shell::Backtomenu>();
  db.add<shell::warning>();
  db.add<shell::ContactUs>();
  db.add<shell::HideInstructions>();
  db.add<shell::BuyNow>();
  db.add<shell::FrameRate>();
  db.add<shell::ScreenSleep>();
  db.add<shell::LandscapeSide>();
  db.add<shell::PotraitSide>();
  db.add<shell::ModelGallery>();
  db.add<shell::StandOnFoundPage>();
}

}  // namespace arbook
