// The engine's scene index answers path, name and page lookups exactly as a
// walk over the scene in tree order would, while objects join and end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/engine.hpp"
#include "platform/runtime/tracker.hpp"
#include "test_support.hpp"

namespace {

using platform::PageAnchor;
using platform::SceneObject;

// Reference answers, by walking the tree.
SceneObject* walkFind(platform::Engine& engine, std::string_view path) {
  const std::vector<SceneObject*>* level = &engine.roots();
  SceneObject* o = nullptr;
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    o = nullptr;
    for (SceneObject* c : *level)
      if (c->name() == head) {
        o = c;
        break;
      }
    if (!o || slash == std::string_view::npos) return o;
    path.remove_prefix(slash + 1);
    level = &o->children();
  }
}

void collect(SceneObject* o, std::vector<SceneObject*>& out) {
  out.push_back(o);
  for (SceneObject* c : o->children()) collect(c, out);
}

std::vector<SceneObject*> everything(platform::Engine& engine) {
  std::vector<SceneObject*> all;
  for (SceneObject* r : engine.roots()) collect(r, all);
  return all;
}

PageAnchor* walkPage(platform::Engine& engine, std::string_view page) {
  for (SceneObject* o : everything(engine))
    if (auto* a = o->getComponent<PageAnchor>(); a && a->page == page) return a;
  return nullptr;
}

class SceneIndexTest : public enginetest::EngineTest {
 protected:
  // Every path and page of the scene, and some that are not there, give the
  // walk's answer; every name is counted as the walk counts it.
  void expectAgreesWithAWalk(const std::vector<std::string>& pages) {
    std::vector<std::string> paths{"Nope", "Book/Nope", "Book/Pages/Nope/x", ""};
    for (SceneObject* o : everything(engine)) paths.push_back(o->path());
    for (const std::string& p : paths) EXPECT_EQ(engine.find(p), walkFind(engine, p)) << p;
    for (SceneObject* o : everything(engine)) {
      std::size_t n = 0;
      for (SceneObject* x : everything(engine)) n += x->name() == o->name();
      EXPECT_EQ(engine.index().countNamed(o->name()), n) << o->name();
    }
    for (const std::string& p : pages) EXPECT_EQ(platform::findPageAnchor(engine, p), walkPage(engine, p)) << p;
  }

  PageAnchor& anchorOn(SceneObject& o, const char* page) {
    auto& a = engine.addComponent<PageAnchor>(o);
    a.page = page;  // written after the component joined, as code does
    return a;
  }
};

TEST_F(SceneIndexTest, SiblingsOfOneNameAnswerInTreeOrderAsTheyComeAndGo) {
  SceneObject& book = engine.createObject("Book");
  SceneObject& pages = engine.createObject("Pages", &book);
  SceneObject& first = engine.createObject("cat", &pages);
  SceneObject& second = engine.createObject("cat", &pages);  // same name: the first is found
  engine.createObject("Ear", &second);
  SceneObject& twin = engine.createObject("Book");  // a second top-level "Book"
  engine.createObject("Pages", &twin);
  const std::vector<std::string> pageNames{"cat", "dog", ""};
  expectAgreesWithAWalk(pageNames);
  EXPECT_EQ(engine.find("Book/Pages/cat"), &first);
  EXPECT_EQ(engine.find("Book/Pages/cat/Ear"), nullptr);  // the first "cat" has no "Ear"

  anchorOn(second, "cat");
  anchorOn(pages, "cat");  // the parent comes first in tree order
  expectAgreesWithAWalk(pageNames);

  // Objects joining once names have been counted are counted too.
  engine.createObject("cat", &twin);
  engine.createObject("Book");
  expectAgreesWithAWalk(pageNames);

  engine.remove(&first);
  engine.remove(&book);
  engine.step();
  EXPECT_EQ(engine.find("Book"), &twin);
  expectAgreesWithAWalk(pageNames);
}

TEST_F(SceneIndexTest, APageOnTwoTopLevelTreesIsTheOneOfTheTreeThatJoinedFirst) {
  SceneObject& older = engine.createObject("Older");
  SceneObject& newer = engine.createObject("Newer");
  anchorOn(engine.createObject("Page", &newer), "cat");  // its anchor is made first
  anchorOn(engine.createObject("Page", &older), "cat");
  const std::vector<std::string> pageNames{"cat"};
  expectAgreesWithAWalk(pageNames);
  EXPECT_EQ(&platform::findPageAnchor(engine, "cat")->object(), older.children().front());
  engine.remove(&older);
  engine.step();
  EXPECT_EQ(&platform::findPageAnchor(engine, "cat")->object(), newer.children().front());
}

TEST_F(SceneIndexTest, PagesFollowAnchorsAddedRenamedAndRemoved) {
  SceneObject& pages = engine.createObject("Pages");
  SceneObject& a = engine.createObject("a", &pages);
  SceneObject& b = engine.createObject("b", &pages);
  PageAnchor& pa = anchorOn(a, "bat");
  PageAnchor& pb = anchorOn(b, "bat");
  const std::vector<std::string> pageNames{"bat", "cow", "owl"};
  expectAgreesWithAWalk(pageNames);
  EXPECT_EQ(platform::findPageAnchor(engine, "bat"), &pa);

  pa.page = "cow";  // renamed by code
  expectAgreesWithAWalk(pageNames);
  EXPECT_EQ(platform::findPageAnchor(engine, "bat"), &pb);

  anchorOn(a, "owl");  // a second anchor on one object is not its page anchor
  expectAgreesWithAWalk(pageNames);
  EXPECT_EQ(platform::findPageAnchor(engine, "owl"), nullptr);

  engine.remove(&b);
  engine.step();
  expectAgreesWithAWalk(pageNames);
  EXPECT_EQ(platform::findPageAnchor(engine, "bat"), nullptr);
}

TEST_F(SceneIndexTest, ALoadedSceneIsIndexedAndAReplacedOneForgotten) {
  const std::string scene = R"({"objects": [
    {"name": "Book", "children": [
      {"name": "PageCat", "components": [{"class": "PageAnchor", "fields": {"page": "cat"}}],
       "children": [{"name": "Cat"}]},
      {"name": "PageDog", "components": [{"class": "PageAnchor", "fields": {"page": "dog"}}]}]},
    {"name": "Cat"}]})";
  openScenes({{"One", scene}, {"Two", R"({"objects": [{"name": "Other"}]})"}});
  const std::vector<std::string> pageNames{"cat", "dog"};
  expectAgreesWithAWalk(pageNames);
  // A loaded scene's index takes later changes like any other: a second
  // "Cat" at the top, the first one gone, a child added to a loaded page.
  SceneObject* firstCat = engine.find("Cat");
  ASSERT_NE(firstCat, nullptr);
  SceneObject& secondCat = engine.createObject("Cat");
  engine.createObject("Cat", engine.find("Book/PageDog"));
  expectAgreesWithAWalk(pageNames);
  engine.remove(firstCat);
  engine.step();
  EXPECT_EQ(engine.find("Cat"), &secondCat);
  expectAgreesWithAWalk(pageNames);
  engine.remove(&secondCat);
  engine.step();

  SceneObject& kept = engine.createObject("Kept");
  engine.keepAcrossScenes(kept);
  expectAgreesWithAWalk(pageNames);
  EXPECT_EQ(engine.index().countNamed("Cat"), 2u);
  ASSERT_NE(platform::findPageAnchor(engine, "dog"), nullptr);

  ASSERT_TRUE(engine.switchScene("Two"));
  engine.step();
  expectAgreesWithAWalk(pageNames);
  EXPECT_EQ(engine.find("Book"), nullptr);
  EXPECT_EQ(engine.find("Kept"), &kept);
  EXPECT_EQ(engine.index().countNamed("Cat"), 0u);
  EXPECT_EQ(platform::findPageAnchor(engine, "cat"), nullptr);
}

}  // namespace
