// Findings a content folder marks as intended: set apart with their reason,
// and the list itself checked, so that it cannot hide a new mistake or go
// stale unseen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/check/checker.hpp"
#include "tests/test_support.hpp"

namespace {

using arbook::check::Finding;
using arbook::check::Severity;

// A start scene and two scenes that nothing opens: two "unreachable" warnings.
struct Folder {
  enginetest::ScratchFolder folder;
  Folder() {
    for (const char* s : {"a", "b", "c"}) folder.write(std::string("scenes/") + s + ".json", R"({"objects": []})");
    folder.write("catalogue.json",
                 R"({"start": "A", "scenes": {"A": "scenes/a.json", "B": "scenes/b.json", "C": "scenes/c.json"}})");
  }
  arbook::check::Report check(const std::string& intended, std::vector<std::string> scenes = {}) {
    folder.write("check-intended.json", intended);
    arbook::registerAllClasses();
    return arbook::check::checkContent({folder.path(), std::move(scenes)});
  }
};

std::vector<std::string> lines(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings) out.push_back(f.kind + " " + f.field + ": " + f.message.substr(0, 40));
  return out;
}

}  // namespace

TEST(CheckIntended, MarkedFindingsAreSetApartWithTheirReason) {
  Folder f;
  const auto report = f.check(R"({"intended": [
      {"kind": "unreachable", "file": "catalogue.json", "field": "scenes/B", "why": "a demo"}]})");
  ASSERT_EQ(report.intended.size(), 1u);
  EXPECT_EQ(report.intended[0].field, "scenes/B");
  EXPECT_TRUE(report.intended[0].message.ends_with(" (intended: a demo)")) << report.intended[0].message;
  ASSERT_EQ(report.findings.size(), 1u) << testing::PrintToString(lines(report.findings));
  EXPECT_EQ(report.findings[0].field, "scenes/C");  // not the one the entry names
  EXPECT_EQ(report.summary(),
            "checked 3 scene files and 0 templates: 0 errors, 1 warning (1 intended, as check-intended.json says)");
  EXPECT_EQ(report.toJson()["intended"].size(), 1u);
}

TEST(CheckIntended, TheListItselfIsChecked) {
  struct Case {
    std::string list;
    std::vector<std::string> expected;  // findings left, in order
  };
  const std::vector<Case> table = {
      // A pattern: both warnings are meant.
      {R"({"intended": [{"kind": "unreachable", "file": "catalogue.json", "field": "scenes/*", "why": "demos"}]})",
       {}},
      // The wrong file or kind excuses nothing, and says so.
      {R"({"intended": [{"kind": "unreachable", "file": "scenes/a.json", "why": "x"}]})",
       {"unreachable scenes/B: no button or loader on the way from the ",
        "unreachable scenes/C: no button or loader on the way from the ",
        "intended-list intended[0]: no finding of kind 'unreachable' in 'sce"}},
      // Every mistake of an entry at once, and the entry is not used.
      {R"({"intended": [{"kind": "unreachable", "field": 3, "why": ""}]})",
       {"unreachable scenes/B: no button or loader on the way from the ",
        "unreachable scenes/C: no button or loader on the way from the ", "intended-list intended[0]: 'file' is missing",
        "intended-list intended[0].why: expected a text, found \"\"", "intended-list intended[0].field: expected a text, found 3"}},
      {R"([])",
       {"unreachable scenes/B: no button or loader on the way from the ",
        "unreachable scenes/C: no button or loader on the way from the ",
        "intended-list : expected an object with a list 'intended"}},
  };
  for (const Case& c : table) {
    Folder f;
    const auto report = f.check(c.list);
    EXPECT_EQ(lines(report.findings), c.expected) << c.list;
  }
  // Checking one scene cannot tell a stale entry: it is not reported then.
  Folder f;
  const auto one = f.check(R"({"intended": [{"kind": "page-switch", "file": "scenes/b.json", "why": "x"}]})", {"A"});
  EXPECT_TRUE(one.findings.empty()) << testing::PrintToString(lines(one.findings));
}
