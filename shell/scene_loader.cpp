#include "shell/scene_loader.hpp"

#include <memory>
#include <utility>

#include "platform/core/number_text.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/runtime/scene_loading.hpp"
#include "shell/scene_catalogue.hpp"

namespace arbook::shell {

namespace {

constexpr std::string_view kPercentSuffix = "% Loading";
constexpr std::string_view kFullText = "100% Loading";
// From this progress on the text reads full; the bar always shows the
// progress as read.
constexpr float kShowFullFrom = 0.9f;

// Writes the per-cent text for `progress` into `label`. The label's own text
// buffer is reused, so a frame's write costs no allocation here.
void writePercent(platform::TextLabel& label, float progress) {
  std::string text = std::move(label.text);
  text.clear();
  text += platform::floatToText(progress * 100.0f);
  text += kPercentSuffix;
  label.setText(std::move(text));
}

}  // namespace

// ---------------------------------------------------------------- SceneLoader

void SceneLoader::bind(platform::ClassBuilder<SceneLoader>& b) {
  b.field("LoadingData", &SceneLoader::LoadingData)
      .field("Loading", &SceneLoader::Loading)
      .field("loadingBar", &SceneLoader::loadingBar)
      .field("GeneralList", &SceneLoader::GeneralList);
  b.handler("AlphabetLeafwise", &SceneLoader::AlphabetLeafwise)
      .opens(scene::kAlphabet)
      .handler("FruitsLeafwise", &SceneLoader::FruitsLeafwise)
      .opens(scene::kFruits)
      .handler("VeggiesLeafwise", &SceneLoader::VeggiesLeafwise)
      .opens(scene::kVeggies)
      .handler("General", &SceneLoader::General)
      .opens(scene::kGeneral)
      .handler("NewAnimalsBook", &SceneLoader::NewAnimalsBook)
      .opens(scene::kNewAnimalsBook)
      .handler("AnimalsBookSelection", &SceneLoader::AnimalsBookSelection)
      .opens(scene::kAnimalsBooksSelection);
}

void SceneLoader::AlphabetLeafwise() { showAndLoad(scene::kAlphabet); }
void SceneLoader::FruitsLeafwise() { showAndLoad(scene::kFruits); }
void SceneLoader::VeggiesLeafwise() { showAndLoad(scene::kVeggies); }
void SceneLoader::General() { showAndLoad(scene::kGeneral); }
void SceneLoader::NewAnimalsBook() { showAndLoad(scene::kNewAnimalsBook); }

void SceneLoader::AnimalsBookSelection() {
  // Removal completes at the end of this frame, so the list is already gone
  // in the first frame that draws the loading screen.
  engine().remove(&*GeneralList);
  showAndLoad(scene::kAnimalsBooksSelection);
}

void SceneLoader::showAndLoad(std::string_view scene) {
  LoadingData->setActive(true);
  startRoutine(LoadScene(std::string(scene)), "LoadScene");
}

bool SceneLoader::showProgress(const platform::SceneLoad& load) {
  if (load.done() || load.failed()) return false;
  const float progress = load.progress();
  writePercent(*Loading, progress);
  loadingBar->setFill(progress);
  if (progress >= kShowFullFrom) Loading->setText(std::string(kFullText));
  return true;
}

platform::Routine SceneLoader::LoadScene(std::string scene) {
  // Nothing is loaded in the frame of the press.
  co_await platform::nextFrame();
  // A name the catalogue lacks is reported by the engine; the loading screen
  // stays as it is and the current scene goes on.
  const std::shared_ptr<platform::SceneLoad> load = engine().loadSceneInBackground(scene);
  if (!load) co_return;
  // The first poll comes in the frame the load starts. The routine usually
  // ends with this scene when the new one takes over, before it sees done.
  while (showProgress(*load)) co_await platform::nextFrame();
}

// ---------------------------------------------------------------- switches at once

void SceneLoading::bind(platform::ClassBuilder<SceneLoading>& b) {
  b.handler("FirstEdition", &SceneLoading::FirstEdition)
      .opens(scene::kFirstEdition)
      .handler("SecondEdition", &SceneLoading::SecondEdition)
      .opens(scene::kSecondEdition)
      .handler("HomeScene", &SceneLoading::HomeScene)
      .opens(scene::kBooks);
}

void SceneLoading::FirstEdition() { engine().switchScene(scene::kFirstEdition); }
void SceneLoading::SecondEdition() { engine().switchScene(scene::kSecondEdition); }
void SceneLoading::HomeScene() { engine().switchScene(scene::kBooks); }

void LoadingAnim::bind(platform::ClassBuilder<LoadingAnim>& b) {
  b.handler("Fruits", &LoadingAnim::Fruits)
      .opens(scene::kFruits)
      .handler("Veggies", &LoadingAnim::Veggies)
      .opens(scene::kVeggies)
      .handler("Alphabet", &LoadingAnim::Alphabet)
      .opens(scene::kAlphabet)
      .handler("Animals", &LoadingAnim::Animals)
      .opens(scene::kAllInOne);
}

void LoadingAnim::Fruits() { engine().switchScene(scene::kFruits); }
void LoadingAnim::Veggies() { engine().switchScene(scene::kVeggies); }
void LoadingAnim::Alphabet() { engine().switchScene(scene::kAlphabet); }
void LoadingAnim::Animals() { engine().switchScene(scene::kAllInOne); }

void Home::bind(platform::ClassBuilder<Home>& b) {
  b.field("Loading", &Home::Loading);
  b.handler("home", &Home::home).opens(scene::kSelection);
}

void Home::home() {
  Loading->setActive(true);
  engine().switchScene(scene::kSelection);
}

}  // namespace arbook::shell
