// Expectations on a value that is not a finite number (NaN from a division
// by zero, infinity) fail whatever the tolerance, and `arbook check --json`
// writes a content path that is not UTF-8 instead of stopping.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

#include "apps/arbook/cli.hpp"
#include "platform/components/ui.hpp"
#include "platform/headless/scenario.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
// A comparison with NaN is false whichever way it is written, so a check of the form "difference >
// tolerance" would accept it; the cases below rule that out.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Opens one scene with a plain object and a slider. The accessors look their object up at each
// call, because the test reopens the scene between cases, and they dereference the result
// directly, so both paths must exist in the scene.
class FiniteExpectations : public enginetest::EngineTest {
 public:
  FiniteExpectations() {
    openScenes({{"Kinds", R"({"objects": [{"name": "Kinds", "children": [
      {"name": "Box"}, {"name": "Volume", "components": [{"class": "Slider", "fields": {"maximum": 10}}]}]}]})"}});
  }
  platform::SceneObject& box() { return *engine.find("Kinds/Box"); }
  platform::Slider& volume() { return *engine.find("Kinds/Volume")->getComponent<platform::Slider>(); }
};

TEST_F(FiniteExpectations, AValueThatIsNotFiniteFailsItsExpectation) {
  // One spoiled value: `spoil` puts it in place, `line` is a whole scenario of one line, and
  // `says` is how the failure must begin, cut off before the printed numbers in some cases.
  struct Case {
    const char* what;
    std::function<void(FiniteExpectations&)> spoil;
    const char* line;
    const char* says;
  };
  // The tolerances are wide enough that the finite numbers cannot cause the failure. In the first
  // case y and z match exactly and x may be off by 1000, which leaves only the NaN to fail on.
  const Case cases[] = {
      {"position", [](FiniteExpectations& t) { t.box().setLocalPosition({kNaN, 2, 3}); },
       "expect position Kinds/Box 1 2 3 1000", "expected position of 'Kinds/Box' to be (1, 2, 3) within 1000, but it is ("},
      {"position at infinity", [](FiniteExpectations& t) { t.box().setLocalPosition({1, kInf, 3}); },
       "expect position Kinds/Box 1 2 3 1000", "expected position of 'Kinds/Box' to be (1, 2, 3) within 1000, but it is ("},
      {"scale", [](FiniteExpectations& t) { t.box().setLocalScale({2, 2, kNaN}); },
       "expect scale Kinds/Box 2 2 2 1000", "expected scale of 'Kinds/Box' to be (2, 2, 2) within 1000, but it is (2, 2, nan)"},
      {"rotation", [](FiniteExpectations& t) { t.box().setRotation(platform::Quat(kNaN, 0, 0, 0)); },
       "expect rotation Kinds/Box 0 90 0 360", "expected rotation of 'Kinds/Box' to be (0, 90, 0) within 360, but it is ("},
      {"slider", [](FiniteExpectations& t) { t.volume().value = kNaN; },
       "expect slider Kinds/Volume 4 1000", "expected the slider 'Kinds/Volume' at 4 within 1000, but it is at nan"},
      {"range", [](FiniteExpectations& t) { t.volume().minimum = kNaN; },
       "expect range Kinds/Volume 0 10 1000", "expected the slider 'Kinds/Volume' to run from 0 to 10, but it runs from nan to 10"},
  };
  for (const Case& c : cases) {
    c.spoil(*this);
    // Stays empty when the scenario passes, so a missing failure is caught by the same check as a
    // wrong message.
    std::string failure;
    try {
      platform::Scenario::parse(c.line, "nan.scenario").play(engine);
    } catch (const platform::ScenarioFailure& e) {
      failure = e.what();
    }
    EXPECT_THAT(failure, ::testing::StartsWith(std::string("nan.scenario:1: ") + c.says)) << c.what;
    engine.openScene("Kinds");  // fresh values for the next case
  }
}

TEST(CheckJson, AContentPathThatIsNotUtf8IsWrittenWithItsBadBytesReplaced) {
  enginetest::ScratchFolder dir;
  // The bytes FF and FE occur nowhere in valid UTF-8.
  const fs::path content = dir.path() / "b\xff\xfe";
  fs::create_directories(content / "scenes");
  // "Gone" names a file that is never created, which gives the check something to report under the
  // badly named folder.
  std::ofstream(content / "catalogue.json") << R"({"start": "Main", "scenes": {"Main": "scenes/main.json", "Gone": "scenes/gone.json"}})";
  std::ofstream(content / "scenes/main.json") << R"({"objects": []})";
  // Kept in a variable because argv holds only a pointer into it.
  const std::string contentArg = content.string();
  const char* argv[] = {"arbook", "check", "--json", "--content", contentArg.c_str()};
  std::ostringstream out, err;
  const int status = arbook::runCli(5, argv, out, err);
  EXPECT_EQ(status, 1) << err.str();
  // The parser throws on invalid UTF-8, so raw bytes in the output would already fail here.
  const nlohmann::json doc = nlohmann::json::parse(out.str());
  ASSERT_FALSE(doc["findings"].empty());
  // EF BF BD is U+FFFD, the replacement character, expected once for each of the two bad bytes.
  EXPECT_THAT(doc["findings"][0]["file"].get<std::string>(), ::testing::HasSubstr("b\xef\xbf\xbd\xef\xbf\xbd"));
}

}  // namespace
