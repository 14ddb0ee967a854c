#pragma once
// Moving between scenes: the loader with a loading screen (SceneLoader), the
// switches at once (SceneLoading, LoadingAnim) and the home button (Home).
// Which button calls which handler is up to the scene data; the scene each
// handler goes to is fixed (shell/scene_catalogue.hpp).
#include <string>
#include <string_view>

#include "platform/components/ui.hpp"
#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"
#include "platform/core/routine.hpp"

namespace platform {
class SceneLoad;
}

namespace arbook::shell {

// Shows the loading screen and loads a scene in the background; each frame
// until the new scene takes over, the screen's label and bar show how far
// the load has got. Every press starts its own load; nothing is remembered between
// presses.
class SceneLoader : public platform::Component {
  ARBOOK_CLASS(SceneLoader)

 public:
  platform::ObjectSlot LoadingData;                     // the loading screen
  platform::ComponentSlot<platform::TextLabel> Loading;  // the per-cent text
  platform::ComponentSlot<platform::FillImage> loadingBar;
  platform::ObjectSlot GeneralList;                     // removed before the animals books menu loads

  void AlphabetLeafwise();
  void FruitsLeafwise();
  void VeggiesLeafwise();
  void General();
  void NewAnimalsBook();
  void AnimalsBookSelection();

  // One poll of `load` as the loading routine does it each frame: writes the
  // per-cent text and the bar and returns true, or, once the load is over
  // (taken over, or failed), writes nothing and returns false.
  bool showProgress(const platform::SceneLoad& load);

 private:
  void showAndLoad(std::string_view scene);
  platform::Routine LoadScene(std::string scene);
};

// Switches at once to the first or second edition of the animals book, or
// to the books menu.
class SceneLoading : public platform::Component {
  ARBOOK_CLASS(SceneLoading)

 public:
  void FirstEdition();
  void SecondEdition();
  void HomeScene();
};

// Switches at once to a book, without a loading screen.
class LoadingAnim : public platform::Component {
  ARBOOK_CLASS(LoadingAnim)

 public:
  void Fruits();
  void Veggies();
  void Alphabet();
  void Animals();
};

// The home button: shows its loading object, then switches at once to the
// book selection.
class Home : public platform::Component {
  ARBOOK_CLASS(Home)

 public:
  platform::ObjectSlot Loading;

  void home();
};

}  // namespace arbook::shell
