// The template store: templates are found by path inside the content
// folder's templates/ and nowhere else. A name that tries to leave the store,
// by "..", by an absolute path or through a symbolic link, and a name that
// names no template, give no template and one logged error, and no file
// outside the store is read.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/core/component.hpp"
#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"

namespace {

namespace fs = std::filesystem;

// A template document whose one object is named `name`.
std::string templateNamed(std::string_view name) {
  return R"({ "objects": [{ "name": ")" + std::string(name) + R"(" }] })";
}

// A content folder with a small template store, and valid templates lying
// just outside it (in the content folder, and beside the content folder)
// that a path escaping the store would reach:
//
//   <root>/outside/x.json                      "Outside"
//   <root>/content/catalogue.json
//   <root>/content/secret.json                 "Secret"
//   <root>/content/templates/General/Cube.json "Cube"
//   <root>/content/templates/General/Alias.json -> Cube.json (stays inside)
//   <root>/content/templates/General/Link.json  -> ../../secret.json
//   <root>/content/templates/Out               -> ../../outside
class TemplatePaths : public ::testing::Test {
 protected:
  TemplatePaths() {
    static std::atomic<int> counter{0};
    root = fs::temp_directory_path() /
           ("arbook-templates-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root);
    const fs::path content = root / "content";
    write(root / "outside" / "x.json", templateNamed("Outside"));
    write(content / "catalogue.json", R"({ "start": "S", "scenes": { "S": "scenes/s.json" } })");
    write(content / "secret.json", templateNamed("Secret"));
    write(content / "templates" / "General" / "Cube.json", templateNamed("Cube"));
    fs::create_symlink("Cube.json", content / "templates" / "General" / "Alias.json");
    fs::create_symlink("../../secret.json", content / "templates" / "General" / "Link.json");
    fs::create_symlink("../../outside", content / "templates" / "Out");

    engine.log().setConsole(false);
    engine.setContent(std::make_shared<const platform::Content>(platform::Content::load(content)));
  }
  ~TemplatePaths() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  static void write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  int errors() {
    int n = 0;
    for (const auto& e : engine.log().entries()) n += e.level == platform::LogLevel::Error;
    return n;
  }

  fs::path root;
  platform::Engine engine;
};

TEST_F(TemplatePaths, FindsTemplatesByPathInsideTheStore) {
  for (std::string_view name : {"General/Cube", "General/Alias"}) {
    SCOPED_TRACE(name);
    const platform::Template* t = engine.loadTemplate(name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(engine.instantiate(t).name(), "Cube");
  }
  EXPECT_EQ(errors(), 0);
}

struct Refused {
  const char* name;
  const char* why;
};
void PrintTo(const Refused& r, std::ostream* os) { *os << '"' << r.name << "\" (" << r.why << ')'; }

class RefusedName : public TemplatePaths, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedName, GivesNoTemplateAndOneLoggedErrorNamingIt) {
  const std::string name = GetParam().name;
  EXPECT_FALSE(engine.content()->templateFile(name).has_value());
  EXPECT_EQ(engine.loadTemplate(name), nullptr);
  ASSERT_EQ(engine.log().entries().size(), 1u);
  const platform::Log::Entry& line = engine.log().entries()[0];
  EXPECT_EQ(line.level, platform::LogLevel::Error);
  EXPECT_NE(line.message.find("'" + name + "'"), std::string::npos) << line.message;
  // Asking again is refused again: nothing was kept.
  EXPECT_EQ(engine.loadTemplate(name), nullptr);
  EXPECT_EQ(errors(), 2);
  // Copying "no template" is the engine's null reference; nothing is made.
  const std::size_t objects = engine.objectCount();
  EXPECT_THROW(engine.instantiate(nullptr), platform::NullReference);
  EXPECT_EQ(engine.objectCount(), objects);
}

INSTANTIATE_TEST_SUITE_P(
    LeavingTheStore, RefusedName,
    ::testing::Values(Refused{"../catalogue", "the content folder's catalogue"},
                      Refused{"../secret", "a template-shaped file beside the store"},
                      Refused{"/etc/passwd", "an absolute path"},
                      Refused{"General/../../secret", "climbing out through a folder"},
                      Refused{"General/../../../outside/x", "climbing out of the content folder"},
                      Refused{"General/../Cube", "climbing back in still climbs"},
                      Refused{"General/Link", "a file link leading out"},
                      Refused{"Out/x", "a folder link leading out"},
                      Refused{"General\\..\\..\\secret", "backslashes"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

INSTANTIATE_TEST_SUITE_P(NamingNoTemplate, RefusedName,
                         ::testing::Values(Refused{"", "empty"}, Refused{"General", "a folder"},
                                           Refused{"General/", "a trailing slash"},
                                           Refused{"General/Missing", "no such file"},
                                           Refused{"General/Cube.json", "the file name, not the path"},
                                           Refused{"./General/Cube", "a dot part"},
                                           Refused{"General//Cube", "an empty part"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
