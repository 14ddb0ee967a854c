// The names table (names.json) and the bundled books' content: every page
// named, drawn and found by its picture, every model there, every sound
// control playing a clip that decodes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/check/checker.hpp"
#include "platform/core/content.hpp"
#include "platform/core/display_names.hpp"

namespace {

namespace fs = std::filesystem;
using platform::DisplayNames;

class NamesTable : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("arbook-names-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& text) { std::ofstream(dir / "names.json") << text; }
  fs::path dir;
};

TEST_F(NamesTable, GivesEachKindItsOwnNamesAndTheCodeNameWhereItHasNone) {
  write(R"({"pages": {"kidscover": "Cover"}, "models": {"CaneCorso": "Cane Corso"}, "buttons": {"Reset": "Again"}})");
  const DisplayNames names = DisplayNames::load(dir);
  EXPECT_EQ(*names.find(DisplayNames::Kind::Page, "kidscover"), "Cover");
  EXPECT_EQ(names.shown(DisplayNames::Kind::Model, "CaneCorso"), "Cane Corso");
  EXPECT_EQ(names.shown(DisplayNames::Kind::Button, "Reset"), "Again");
  // Kinds are apart: a page's name is not a model's.
  EXPECT_EQ(names.find(DisplayNames::Kind::Model, "kidscover"), nullptr);
  EXPECT_EQ(names.shown(DisplayNames::Kind::Page, "bat"), "bat");
  EXPECT_TRUE(DisplayNames::load(dir / "no-such-folder").empty());
}

TEST_F(NamesTable, RefusesABadTableWithOneLineNamingTheEntry) {
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {R"([1, 2])", "names.json: the names table must be a JSON object"},
      {R"({"titles": {}})", "names.json: 'titles': not a part of the names table (pages, models, buttons)"},
      {R"({"pages": ["Cover"]})", "names.json: pages: must be an object of display names"},
      {R"({"models": {"Cat": ""}})", "names.json: models.Cat: the display name must be a text that is not empty"},
      {R"({"buttons": {"Reset": 3}})", "names.json: buttons.Reset: the display name must be a text that is not empty"},
      {R"({"pages": )", "names.json"},
  };
  for (const auto& c : cases) {
    write(c.text);
    try {
      DisplayNames::load(dir);
      ADD_FAILURE() << c.text << " was taken";
    } catch (const platform::LoadError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

// The five books as bundled: nothing that loading, the page pictures, the
// models, the names or the sound controls would miss. The checker loads
// every clip (a clip that does not decode is a load finding) and every
// model file through the model checks.
TEST(BundledBooks, EveryPageIsNamedAndDrawnAndEverySoundControlPlaysAClip) {
  arbook::registerAllClasses();
  const arbook::check::Report report = arbook::check::checkContent(
      {ARBOOK_SOURCE_DIR "/content", {"Leafwise", "Age3to6", "AlphabetLeafwise", "Fruits", "Veggies"}});
  const std::set<std::string> kinds{"load", "page-image", "page-name", "display-name", "mesh", "model", "sound"};
  for (const arbook::check::Finding& f : report.findings) EXPECT_FALSE(kinds.contains(f.kind)) << f.line();
  EXPECT_EQ(report.sceneFiles, 5);
}

}  // namespace
