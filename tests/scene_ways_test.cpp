// The ways through the bundled scenes: the models gallery shows every model
// of every book, one at a time, forwards and back; and from every scene a
// reader can press their way back to a menu.
#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "interaction_fixture.hpp"
#include "platform/components/camera.hpp"
#include "platform/components/ui.hpp"
#include "platform/core/content.hpp"
#include "shell/gallery.hpp"

namespace {

using platform::SceneObject;
const std::filesystem::path kContent = std::filesystem::path(ARBOOK_SOURCE_DIR) / "content";

class BundledWays : public arbook::testing::EngineTest {
 protected:
  BundledWays() {
    engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(kContent)));
  }
  void open(const std::string& scene) {
    engine.openScene(scene);
    frames(2);
  }
  static void visit(SceneObject* o, const std::function<void(SceneObject&)>& f) {
    f(*o);
    for (SceneObject* c : o->children()) visit(c, f);
  }
  std::vector<SceneObject*> shownButtons() {
    std::vector<SceneObject*> out;
    for (SceneObject* r : engine.roots())
      visit(r, [&](SceneObject& o) {
        if (o.getComponent<platform::Button>() && o.activeInHierarchy()) out.push_back(&o);
      });
    return out;
  }
};

// The first mesh a subtree names (its own MeshView's, else its parts'), or "".
std::string firstMesh(const nlohmann::json& o) {
  for (const auto& c : o.value("components", nlohmann::json::array()))
    if (c["class"] == "MeshView") {
      const std::string mesh = c.value("fields", nlohmann::json::object()).value("mesh", "");
      if (!mesh.empty()) return mesh;
    }
  for (const auto& child : o.value("children", nlohmann::json::array()))
    if (std::string mesh = firstMesh(child); !mesh.empty()) return mesh;
  return "";
}
std::string firstMesh(const SceneObject& o) {
  if (const auto* view = o.getComponent<platform::MeshView>(); view && !view->mesh.empty()) return view->mesh;
  for (const SceneObject* child : o.children())
    if (std::string mesh = firstMesh(*child); !mesh.empty()) return mesh;
  return "";
}

// The models of a book scene file: objects whose MeshView has a caption,
// each by the first mesh it names (else its name), in file order.
void bookModels(const nlohmann::json& o, std::vector<std::string>& out) {
  for (const auto& c : o.value("components", nlohmann::json::array()))
    if (c["class"] == "MeshView" && !c.value("fields", nlohmann::json::object()).value("label", "").empty()) {
      const std::string mesh = firstMesh(o);
      out.push_back(mesh.empty() ? o["name"].get<std::string>() : mesh);
    }
  for (const auto& child : o.value("children", nlohmann::json::array())) bookModels(child, out);
}

TEST_F(BundledWays, GalleryStepsThroughEveryModelOfEveryBookAndBack) {
  std::vector<std::string> expected;
  std::set<std::string> seen;
  for (const char* book : {"Leafwise", "Age3to6", "AlphabetLeafwise", "Fruits", "Veggies"}) {
    std::vector<std::string> models;
    const auto doc = nlohmann::json::parse(std::ifstream(kContent / "scenes" / (std::string(book) + ".json")));
    for (const auto& o : doc["objects"]) bookModels(o, models);
    ASSERT_FALSE(models.empty()) << book;
    for (auto& m : models)
      if (seen.insert(m).second) expected.push_back(m);
  }

  open("General");
  auto* gallery = engine.find("Gallery")->getComponent<arbook::shell::ModelGallery>();
  ASSERT_NE(gallery, nullptr);
  const auto& models = gallery->Models->children();
  std::vector<std::string> meshes;
  for (SceneObject* m : models) meshes.push_back(firstMesh(*m));
  ASSERT_EQ(meshes, expected) << "content/scenes/General.json is stale: run tools/make_gallery.py";

  const auto onlyShown = [&](std::size_t i) {
    for (std::size_t k = 0; k < models.size(); ++k)
      if (models[k]->activeSelf() != (k == i)) return false;
    return engine.find("Gallery/Count")->getComponent<platform::TextLabel>()->text ==
           std::to_string(i + 1) + " of " + std::to_string(models.size());
  };
  EXPECT_TRUE(onlyShown(0));
  SceneObject* next = engine.find("Gallery/Next");
  SceneObject* previous = engine.find("Gallery/Previous");
  ASSERT_TRUE(next && previous);
  for (std::size_t i = 1; i <= models.size(); ++i) {
    next->getComponent<platform::Button>()->click();
    frames(1);
    ASSERT_TRUE(onlyShown(i % models.size())) << "after " << i << " steps forward";
  }
  for (std::size_t i = models.size(); i-- > 0;) {
    previous->getComponent<platform::Button>()->click();
    frames(1);
    ASSERT_TRUE(onlyShown(i)) << "stepping back to " << i;
  }
  EXPECT_TRUE(failures.failures.empty());
}

// A flat cut-out (the carrot, an animal, a letter beside its picture) comes
// up facing the camera, and its turntable never turns it edge-on: the
// normal of its picture's face stays within 60 degrees of the line to the
// camera over a whole swing, at a step and after it.
TEST_F(BundledWays, GalleryShowsEachModelFacingTheCameraAndNeverEdgeOn) {
  open("General");
  auto* gallery = engine.find("Gallery")->getComponent<arbook::shell::ModelGallery>();
  ASSERT_NE(gallery, nullptr);
  const auto& models = gallery->Models->children();
  const SceneObject* camera = engine.find("Camera");
  ASSERT_NE(camera, nullptr);
  // |cos| of the angle about the turntable's (vertical) axis between the
  // face's normal (the picture lies in the part's x-y plane) and the line
  // to the camera.
  const auto facing = [&](const SceneObject& look) {
    const glm::vec3 normal = glm::vec3(look.worldMatrix() * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    const glm::vec3 toCamera = glm::vec3(camera->position()) - glm::vec3(look.position());
    return std::abs(glm::dot(glm::normalize(glm::vec2(normal.x, normal.z)), glm::normalize(glm::vec2(toCamera.x, toCamera.z))));
  };
  SceneObject* next = engine.find("Gallery/Next");
  for (const char* name : {"AfricanElephant", "Astronaut", "Carrot"}) {
    SCOPED_TRACE(name);
    std::size_t at = models.size();
    for (std::size_t k = 0; k < models.size(); ++k)
      if (models[k]->name().ends_with(std::string("-") + name)) at = k;
    ASSERT_LT(at, models.size());
    frames(100);  // the one shown before has swung away from the front
    next->getComponent<platform::Button>()->click();  // away from it, and round to it
    for (std::size_t k = 0; k < models.size() && gallery->shown() != static_cast<int>(at); ++k)
      next->getComponent<platform::Button>()->click();
    ASSERT_EQ(gallery->shown(), static_cast<int>(at));
    frames(1);
    const SceneObject& look = *models[at]->children().front();
    // Upright, not leant back as on a page (the camera would see it foreshortened).
    const glm::vec3 normal = glm::normalize(glm::vec3(look.worldMatrix() * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)));
    EXPECT_LT(std::abs(normal.y), std::sin(glm::radians(10.0f)));
    EXPECT_GT(facing(look), std::cos(glm::radians(10.0f)));
    float least = 1.0f;
    for (int i = 0; i < 8 * 60; ++i) {  // 8 s at 60 frames a second
      frames(1);
      least = std::min(least, facing(look));
    }
    EXPECT_GT(least, std::cos(glm::radians(60.0f)));
  }
  EXPECT_TRUE(failures.failures.empty());
}

// From every scene but the start and the books menu (the top), some run of
// at most three presses of shown buttons leads to "Books" or "Selection
// Scene". Presses that load a book behind the loading screen lead onwards
// and are not tried.
TEST_F(BundledWays, EveryScenePressesBackToAMenu) {
  const std::set<std::string> menus{"Books", "Selection Scene"};
  const auto& catalogue = engine.content()->scenes();
  for (const auto& [scene, file] : catalogue) {
    if (scene == "Intro" || scene == "Books") continue;
    SCOPED_TRACE(scene);
    std::deque<std::vector<std::string>> paths{{}};
    bool back = false;
    while (!paths.empty() && !back) {
      const std::vector<std::string> path = paths.front();
      paths.pop_front();
      open(scene);
      bool replayed = true;
      for (const std::string& p : path) {
        SceneObject* o = engine.find(p);
        if (!o || engine.sceneName() != scene) {
          replayed = false;
          break;
        }
        o->getComponent<platform::Button>()->click();
        frames(2);
      }
      if (!replayed) continue;
      if (engine.sceneName() != scene) {
        back = menus.contains(engine.sceneName());
        continue;
      }
      if (path.size() == 3) continue;
      for (SceneObject* b : shownButtons()) {
        const auto& calls = b->getComponent<platform::Button>()->clicked.bindings();
        if (std::any_of(calls.begin(), calls.end(), [](const platform::Binding& c) {
              return c.component && c.component->classInfo().name == "SceneLoader";
            }))
          continue;
        if (std::find(path.begin(), path.end(), b->path()) != path.end()) continue;
        auto longer = path;
        longer.push_back(b->path());
        paths.push_back(std::move(longer));
      }
    }
    EXPECT_TRUE(back) << "no way back to a menu";
  }
}

}  // namespace
