// The flat JSON document scene files are read into, and the slot table the
// scene index and the builder keep: a flat document holds exactly what
// nlohmann::json would, a scene built from it comes out as one built from a
// nlohmann::json tree (objects and every message alike), and the slot
// table agrees with std::unordered_map through any run of insertions and
// erasures.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/content.hpp"
#include "platform/core/flat_json.hpp"
#include "platform/runtime/hash_slots.hpp"
#include "platform/runtime/scene_data.hpp"
#include "platform/runtime/tree_walk.hpp"
#include "test_support.hpp"

namespace {

using Json = nlohmann::json;
using platform::FlatJson;
using platform::LoadError;

// An object of `n` members "k0".."k(n-1)", then `extra` as more text.
std::string manyKeys(int n, const std::string& extra = "") {
  std::string s = "{";
  for (int i = 0; i < n; ++i) s += (i ? ", " : "") + ("\"k" + std::to_string(i) + "\": " + std::to_string(i));
  return s + extra + "}";
}

TEST(FlatJson, HoldsWhatNlohmannJsonHolds) {
  const std::vector<std::string> documents{
      "null",
      "[]",
      "{}",
      R"({"b": 1, "a": [true, false, null], "c": {"z": "x", "y": {}}})",
      R"([-5, 18446744073709551615, 9223372036854775807, -9223372036854775808, 1.5e300, 0.1, -0.0, 3])",
      R"({"text": "tab\tquote\"slash\/ \u00e9 \ud83d\ude00 end", "": "empty key"})",
      R"([[[[["deep"]]]], {"objects": [{"name": "A", "children": [{"name": "B"}]}]}])",
      manyKeys(40),
  };
  for (const std::string& text : documents) {
    SCOPED_TRACE(text);
    const FlatJson doc = FlatJson::parse(text, "t.json");
    const Json want = Json::parse(text);
    EXPECT_EQ(doc.root().toJson(), want);
    EXPECT_EQ(platform::parseJsonText(text, "t.json"), want);
  }
}

// Values copied out of documents, many into one, read back as they were
// once their own documents are gone: nested objects keep their members
// findable by key, and strings their text.
TEST(FlatJson, CopiedValuesOutliveTheirDocuments) {
  const std::vector<std::string> documents{
      R"({"b": 1, "a": [true, false, null], "c": {"z": "x", "y": {}}})",
      R"({"text": "tab\tquote\" \u00e9 end", "list": [[1, 2], {"k": "v"}, "s"], "": "empty key"})",
      manyKeys(40),
  };
  FlatJson kept;
  std::vector<std::pair<FlatJson::Value, Json>> copies;
  for (const std::string& text : documents) {
    const FlatJson doc = FlatJson::parse(text, "t.json");
    copies.emplace_back(kept.copy(doc.root()), Json::parse(text));
    doc.root().forEachMember([&](std::string_view key, const FlatJson::Value& v) {
      copies.emplace_back(kept.copy(v), Json::parse(text)[std::string(key)]);
    });
  }
  for (const auto& [copy, want] : copies) {
    SCOPED_TRACE(want.dump());
    EXPECT_EQ(copy.toJson(), want);
    if (!want.is_object()) continue;
    for (const auto& [key, value] : want.items()) {
      bool found = false;
      EXPECT_EQ(copy.member(key, found).toJson(), value);
      EXPECT_TRUE(found);
    }
  }
  kept.clear();
  EXPECT_EQ(kept.nodeCount(), 0u);
}

// A document written out with the type of each value, which a JSON text
// leaves out for whole numbers (signed or not).
std::string typed(const FlatJson::Value& v) {
  static constexpr const char* kTypes[] = {"null", "bool", "int", "uint", "float", "string", "array", "object"};
  std::string out = kTypes[static_cast<int>(v.type())];
  if (v.isArray() || v.isObject()) {
    out += '(';
    if (v.isArray()) v.forEachElement([&](const FlatJson::Value& e) { out += typed(e) + ' '; });
    if (v.isObject())
      v.forEachMember([&](std::string_view k, const FlatJson::Value& e) { out += Json(k).dump() + ':' + typed(e) + ' '; });
    return out + ')';
  }
  return out + ':' + v.toJson().dump();
}

// Nested lists `depth` deep around a number.
std::string nested(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

// The usual reader (simdjson, then nlohmann's parser for whatever it
// refuses) and nlohmann's parser alone give the same document, or refuse
// with the same message. The cases sit where the two parsers differ:
// what only nlohmann's takes, what each checks on its own, and what the
// reader itself checks on either one's output.
TEST(FlatJson, TheUsualAndThePlainReaderAgree) {
  std::ifstream in(std::string(ARBOOK_SOURCE_DIR) + "/content/scenes/Leafwise.json", std::ios::binary);
  const std::string bundled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bundled.size(), 1000u);
  const enginetest::ScratchFolder folder;
  const std::vector<std::string> texts{
      // taken by both
      "[-0, 0, -0.0, 0.0, 1.5e300, 0.1, 1e-400, -1e-330, 4.9e-324, 2.2250738585072011e-308]",
      "[18446744073709551615, 9223372036854775808, -9223372036854775808, 123456789012345678901234567890.0]",
      R"(["\ud83d\ude00", "\u00e9\u0000", "\u001f", "\u007f\/", ""])",
      "\xEF\xBB\xBF{\"a\": 1}",
      nested(128),
      bundled,
      // only nlohmann's parser takes these
      "[18446744073709551616, -9223372036854775809, 123456789012345678901234]",
      std::string("{\"a\": [1]}\0 and after", 22),
      // refused by both, each in its own way
      "", " ", "\xEF\xBB", "\xEF\xBB\xBF", "[1,]", "{\"a\":}", "[1] x", "nul", "[01]", "[1.]", "[.5]", "[+1]", "{'a': 1}",
      "[1e400]", "[-1e400]", R"(["\ud800"])", R"(["\udc00"])", R"(["\ud800\u0041"])", "[\"a\x01\"]",
      "[\"\xC0\x80\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]", "[\"\xFF\"]",
      // refused by the reader on either parser's output
      R"({"a": 1, "a": 2})", R"({"list": [0, {"x": 1, "x": 1}]})", manyKeys(40, R"(, "k39": 0)"),
      nested(129), nested(2000),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(Json(text.substr(0, 80)).dump(-1, ' ', true, Json::error_handler_t::replace));
    const auto outcome = [&](auto read) {
      try {
        const FlatJson doc = read();
        return fmt::format("{} nodes: {}", doc.nodeCount(), typed(doc.root()));
      } catch (const LoadError& e) {
        return std::string("refused: ") + e.what();
      }
    };
    const std::string plain = outcome([&] { return FlatJson::parsePlain(text, "t.json"); });
    EXPECT_EQ(outcome([&] { return FlatJson::parse(text, "t.json"); }), plain);
    // A file is read in place, with room after the text.
    const auto file = folder.write("t.json", text);
    EXPECT_EQ(outcome([&] { return platform::readFlatJsonFile(file); }),
              outcome([&] { return FlatJson::parsePlain(text, file.string()); }));
  }
}

// A file is read up to its limits and refused one step past each: nesting
// 128 deep and 129 deep; a file one byte over 64 MiB (sparse, so it costs
// nothing to make) is refused by its size before a byte of it is read.
TEST(FlatJson, FilesAreReadUpToTheLimitsAndRefusedOnePast) {
  const enginetest::ScratchFolder folder;
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::string refused;  // how the error after the file's name ends, "" when the file is read
  };
  const auto text = [](std::string t) { return [t](const std::filesystem::path& f) { std::ofstream(f) << t; }; };
  const std::vector<Case> cases{
      {"nested_128", text(nested(128)), ""},
      {"nested_129", text(nested(129)), "nested deeper than 128 levels"},
      {"scene_nested_129", text(R"({"objects": )" + std::string(128, '[') + std::string(128, ']') + "}"),
       "nested deeper than 128 levels"},
      {"one_byte_over_64_MiB",
       [](const std::filesystem::path& f) {
         std::ofstream(f) << "[]";
         std::filesystem::resize_file(f, platform::kMaxJsonFileBytes + 1);
       },
       "67108865 bytes; files are read up to 64 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder.path() / (std::string(c.name) + ".json");
    c.make(file);
    std::string got;
    try {
      platform::readFlatJsonFile(file);
    } catch (const LoadError& e) {
      got = e.what();
    }
    if (c.refused.empty()) EXPECT_EQ(got, "");
    else EXPECT_THAT(got, ::testing::AllOf(::testing::StartsWith(file.string() + ": "), ::testing::EndsWith(c.refused)));
  }
}

TEST(FlatJson, MembersComeInKeyOrderAndAreFoundByKey) {
  const FlatJson doc = FlatJson::parse(R"({"name": "A", "children": [1, 2], "active": true, "b": {"x": 1}})", "t");
  std::vector<std::string> keys;
  doc.root().forEachMember([&](std::string_view k, const FlatJson::Value&) { keys.emplace_back(k); });
  EXPECT_EQ(keys, (std::vector<std::string>{"active", "b", "children", "name"}));
  bool found = false;
  EXPECT_EQ(doc.root().member("name", found).text(), "A");
  EXPECT_TRUE(found);
  doc.root().member("nam", found);
  EXPECT_FALSE(found);
  doc.root().member("x", found);  // a key of a nested object is not a member
  EXPECT_FALSE(found);
  std::vector<double> elements;
  doc.root().member("children", found).forEachElement([&](const FlatJson::Value& v) {
    double d = 0;
    EXPECT_TRUE(v.number(d));
    elements.push_back(d);
  });
  EXPECT_EQ(elements, (std::vector<double>{1, 2}));
}

// A key twice is refused wherever it sits, in small objects and in large
// ones (which the reader checks another way), with the place of the object.
TEST(FlatJson, AKeyWrittenTwiceIsRefusedInObjectsOfAnySize) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"a": 1, "a": 2})", "t.json: at the top: the key 'a' is written twice in one object"},
      {R"({"list": [0, {"x": 1, "x": 1}]})", "t.json: list/1: the key 'x' is written twice in one object"},
      {R"({"o": )" + manyKeys(40, R"(, "k3": 0)") + "}", "t.json: o: the key 'k3' is written twice in one object"},
      {R"({"o": )" + manyKeys(40, R"(, "k39": 0)") + "}", "t.json: o: the key 'k39' is written twice in one object"},
      {R"({"o": )" + manyKeys(16, R"(, "k15": 0)") + "}", "t.json: o: the key 'k15' is written twice in one object"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    try {
      FlatJson::parse(text, "t.json");
      ADD_FAILURE() << "parsed";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  EXPECT_NO_THROW(FlatJson::parse(R"({"o": )" + manyKeys(40, R"(, "k40": 0)") + "}", "t.json"));
}

// A list streamed while it is read: every element is handed over once, in
// order and whole, however many batches it takes; the rest of the document
// stays as it was, with the list left empty. Only an array under the key at
// the top is streamed.
TEST(FlatJson, AStreamedListIsHandedOverWholeInOrderAndLeftEmpty) {
  std::string big = R"({"before": {"objects": [1]}, "objects": [)";
  for (int i = 0; i < 1500; ++i)
    big += fmt::format(R"({}{{"name": "O{}", "position": [{}, 0, 1], "children": [{{"name": "C", "tag": "t{}"}}]}})",
                       i ? ", " : "", i, i, i);
  big += R"(, 7, "text", [[]]], "after": ["x", {"y": 2}]})";
  const std::vector<std::string> documents{
      big,
      R"({"objects": []})",
      R"({"objects": {"a": [1]}, "other": [{"objects": [2]}]})",
      R"([{"objects": [1, 2]}])",
  };
  for (const std::string& text : documents) {
    SCOPED_TRACE(text.substr(0, 60));
    Json handed = Json::array();
    std::size_t batches = 0;
    const FlatJson::Stream stream{"objects", [&](std::span<const FlatJson::Value> elements) {
                                    ++batches;
                                    for (const FlatJson::Value& e : elements) handed.push_back(e.toJson());
                                  }};
    const FlatJson doc = FlatJson::parse(text, "t.json", &stream);
    Json want = Json::parse(text);
    Json wantHanded = Json::array();
    if (want.is_object() && want["objects"].is_array()) {
      wantHanded = want["objects"];
      want["objects"] = Json::array();
    }
    EXPECT_EQ(handed, wantHanded);
    EXPECT_EQ(doc.root().toJson(), want);
    if (&text == &documents.front()) {
      EXPECT_GT(batches, 3u);
      EXPECT_LT(doc.nodeCount(), 100u);  // the list's nodes are gone
    }
  }
}

// A file whose size is given as 0 while it holds text (under /proc) is read
// whole, however many times its block has to grow; a pipe in place of a file
// is refused at once, not waited on.
TEST(FlatJson, AFileOfUnknownSizeIsReadWhole) {
  const enginetest::ScratchFolder folder;
  const auto pipe = folder.path() / "pipe.json";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  try {
    platform::readFlatJsonFile(pipe);
    ADD_FAILURE() << "read";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()), pipe.string() + ": a FIFO, not a file");
  }
  // Many times the first block of 64 KiB, with as many mappings as this
  // program has: read whole, then refused by the parser (its first line is
  // "Name:..." or an address range, which may read as a number too large).
  for (const char* file : {"/proc/self/status", "/proc/self/smaps"}) {
    try {
      platform::readFlatJsonFile(file);
      ADD_FAILURE() << "parsed";
    } catch (const LoadError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(std::string(file) + ": ")) << e.what();
      EXPECT_NE(std::string(e.what()).find("line 1, column "), std::string::npos) << e.what();
    }
  }
}

// A file read while another is being read, from the first one's stream,
// as a builder reading a template would: each read keeps its own parser,
// and both documents come out whole.
TEST(FlatJson, AReadInsideAReadLeavesBothWhole) {
  const enginetest::ScratchFolder folder;
  std::string outer = R"({"objects": [)";
  for (int i = 0; i < 800; ++i) outer += fmt::format(R"({}{{"name": "O{}", "tags": ["a", "b"]}})", i ? ", " : "", i);
  outer += R"(], "after": "end"})";
  const std::string inner = R"({"objects": [{"name": "inner"}], "other": [1, 2, 3]})";
  const auto outerFile = folder.write("outer.json", outer);
  const auto innerFile = folder.write("inner.json", inner);
  Json handed = Json::array();
  int innerReads = 0;
  const FlatJson::Stream stream{"objects", [&](std::span<const FlatJson::Value> elements) {
                                  for (const FlatJson::Value& e : elements) handed.push_back(e.toJson());
                                  EXPECT_EQ(platform::readFlatJsonFile(innerFile).root().toJson(), Json::parse(inner));
                                  ++innerReads;
                                }};
  const FlatJson doc = platform::readFlatJsonFile(outerFile, &stream);
  Json want = Json::parse(outer);
  EXPECT_EQ(handed, want["objects"]);
  EXPECT_GT(innerReads, 1);
  want["objects"] = Json::array();
  EXPECT_EQ(doc.root().toJson(), want);
}

// A problem anywhere in the text is what is reported, also after elements
// of the list were handed over; the place in a message counts the elements
// handed over before it.
TEST(FlatJson, AStreamedListStillReportsEveryProblemOfTheText) {
  std::string many;
  for (int i = 0; i < 600; ++i) many += fmt::format(R"({{"name": "O{}", "scale": [1, 1, 1]}}, )", i);
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"objects": [)" + many + R"({"a": 1, "a": 2}]})", "t.json: objects/600: the key 'a' is written twice in one object"},
      {R"({"objects": [)" + many + "{}], ", "t.json: invalid JSON at line 1, column "},
      {R"({"objects": [)" + many + R"({}], "objects": []})", "t.json: at the top: the key 'objects' is written twice in one object"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    std::size_t handed = 0;
    const FlatJson::Stream stream{"objects", [&](std::span<const FlatJson::Value> e) { handed += e.size(); }};
    try {
      FlatJson::parse(text, "t.json", &stream);
      ADD_FAILURE() << "parsed";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, message.size()), message);
    }
    EXPECT_GT(handed, 0u);
  }
}

// ---- the scene builder on both kinds of document

class BothDocuments : public enginetest::EngineTest {
 protected:
  // What building `text` from its file (a FlatJson) and from its nlohmann
  // tree gives: the objects' paths and poses, or the error.
  std::pair<std::string, std::string> buildBoth(const std::string& text) {
    const auto file = folder.write("scenes/s.json", text);
    folder.write("catalogue.json", enginetest::catalogueFor({{"S", "scenes/s.json"}}));
    const platform::Content content = platform::Content::load(folder.path());
    const auto describe = [&](auto&& build) {
      platform::SceneBuilder builder(engine, content, 1);
      try {
        const std::vector<platform::SceneObject*> roots = build(builder);
        std::string out;
        std::vector<platform::SceneObject*> all;
        platform::collectTree(roots, all);
        for (platform::SceneObject* o : all) {
          const platform::Vec3 p = o->localPosition(), s = o->localScale();
          out += fmt::format("{} {} {} {} {} {} {} {}", o->path(), o->activeSelf(), o->tag(), p.x, p.y, p.z, s.x,
                             o->components().size());
          // Field values too: a file's are assigned after their nodes are gone.
          for (const auto& c : o->components())
            for (const platform::FieldInfo& f : c->classInfo().fields)
              if (f.read && !f.isStatic) {
                Json value;
                f.read(*c, value);
                out += fmt::format(" {}={}", f.name, value.dump());
              }
          out += ';';
        }
        static_cast<platform::SceneStaging&>(engine).discardStaged(roots);
        return out;
      } catch (const LoadError& e) {
        return std::string("error: ") + e.what();
      }
    };
    return {describe([&](platform::SceneBuilder& b) { return b.buildFile(file); }),
            describe([&](platform::SceneBuilder& b) {
              return b.buildDocument(platform::readJsonFile(file), file.string());
            })};
  }
};

// `n` top-level objects, each with a child, then `tail` inside the list.
std::string manyObjects(int n, const std::string& tail = "") {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < n; ++i)
    s += fmt::format(R"({}{{"name": "O{}", "position": [{}, 0, 0], "children": [{{"name": "C"}}]}})", i ? ", " : "", i, i);
  return s + tail + "]}";
}

// `n` top-level objects with field values of each kind (numbers, a flag,
// long text, three numbers, a binding to the next object, named before it
// is built), so that a file's values span many batches.
std::string objectsWithFields(int n) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < n; ++i)
    s += fmt::format(
        R"({}{{"name": "O{}", "components": [{{"class": "HitBox", "fields": {{"size": [{}, 0.5, 2], "center": [0, {}, 0]}}}},
        {{"class": "TextLabel", "fields": {{"text": "the label of object number {}"}}}},
        {{"class": "Button", "fields": {{"enabled": {}, "clicked": [{}]}}}}]}})",
        i ? ", " : "", i, i, -i, i, i % 2 ? "true" : "false",
        i + 1 < n ? fmt::format(R"({{"object": "O{}", "class": "Button", "handler": "click"}})", i + 1) : "");
  return s + "]}";
}

TEST_F(BothDocuments, GiveTheSameObjectsAndTheSameMessages) {
  // A file's top-level objects are built while it is read, in batches: big
  // scenes, a problem in a late batch, and a problem in an early batch
  // followed by a syntax error (which is the one reported).
  const std::string broken = manyObjects(800) + ", ";
  const std::vector<std::string> scenes{
      R"({"objects": [{"name": "A", "active": false, "tag": "t", "position": [1, -2, 3.5], "scale": [2, 2, 2],
           "children": [{"name": "B", "rotation": [0, 90, 0], "components": [{"class": "HitBox",
           "fields": {"size": [1, 2, 3], "center": [0, 0, 1]}}]}]}, {"name": "C"}]})",
      R"({"objects": [{"name": "A", "position": [1, 2]}]})",
      R"({"objects": [{"name": "A", "position": [1, 1e39, 0]}]})",
      R"({"objects": [{"name": "A", "position": [1, "2", 0]}]})",
      R"({"objects": [{"name": "A", "scale": 18446744073709551615}]})",
      R"({"objects": [{"name": "A", "zeta": 1, "alpha": 2}]})",
      R"({"objects": [{"children": [], "name": "A"}, {"name": "A"}]})",
      R"({"objects": [{"name": "A", "components": [{"class": "HitBox", "fields": {"size": [1], "center": "x"}}]}]})",
      R"({"objects": [{"name": "A", "components": [{"class": "HitBox", "fields": {"nope": 1}}]}]})",
      R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [3]}]}]})",
      R"({"objects": [{"name": "A", "components": {}}]})",
      R"({"objects": [{"name": "A"}], "objects2": 1})",
      R"({"objects": "A"})",
      R"([1])",
      manyObjects(800),
      manyObjects(800, R"(, {"name": "O3"})"),
      objectsWithFields(300),
      R"({"objects": [{"name": "A", "zeta": 1}, )" + broken.substr(13),
      R"({"objects": [{"name": "A", "zeta": 1}, )" + manyObjects(800).substr(13),
  };
  for (const std::string& text : scenes) {
    SCOPED_TRACE(text);
    const auto [fromFile, fromTree] = buildBoth(text);
    EXPECT_EQ(fromFile, fromTree);
    if (text.find("TextLabel") != std::string::npos) {  // built, with every value
      EXPECT_FALSE(fromFile.starts_with("error")) << fromFile;
      for (const char* part : {R"(O299 true  0 0 0 1 3 center=[0.0,-299.0,0.0] size=[299.0,0.5,2.0] )",
                               R"(text="the label of object number 299")",
                               R"(clicked=[{"class":"Button","handler":"click","object":"O299"}] enabled=false)"})
        EXPECT_NE(fromFile.find(part), std::string::npos) << part;
    }
    if (&text == &scenes.front()) {
      EXPECT_EQ(fromFile, "A false t 1 -2 3.5 2 0;A/B true  0 0 0 1 1 center=[0.0,0.0,1.0] size=[1.0,2.0,3.0];C true  0 0 0 1 0;");
    }
  }
}

// ---- the slot table

// A hash that gives most keys one home three quarters along the table and
// the rest the first slot, so that the long run wraps around the end of the
// table and over the entries homed at its start.
struct FewHomes {
  std::size_t operator()(int k) const noexcept { return static_cast<std::size_t>(k % 8 == 0 ? 0 : 3) << 62; }
};

// The slot table files places in a list the caller keeps; with keys that
// share few homes, runs of collisions wrap around the table's end.
TEST(HashSlots, AgreesWithAStandardMapThroughInsertionsAndErasures) {
  platform::HashSlots slots;
  std::vector<int> keyAt;  // the caller's list: place -> key
  std::unordered_map<int, std::uint32_t> want;
  const auto hash = [](int k) -> std::uint64_t { return FewHomes{}(k); };
  const auto find = [&](int k) { return slots.find(hash(k), [&](std::uint32_t place) { return keyAt[place] == k; }); };
  std::mt19937 random(11);
  for (int step = 0; step < 4000; ++step) {
    const int key = static_cast<int>(random() % 200);
    const auto it = want.find(key);
    if (random() % 3 == 0) {
      EXPECT_EQ(slots.erase(hash(key), it == want.end() ? platform::HashSlots::kNone - 1 : it->second),
                it != want.end())
          << key;
      if (it != want.end()) want.erase(it);
    } else if (it == want.end()) {
      const auto place = static_cast<std::uint32_t>(keyAt.size());
      keyAt.push_back(key);
      slots.insert(hash(key), place);
      want.emplace(key, place);
    }
    if (step % 100 == 0) {
      ASSERT_EQ(slots.size(), want.size());
      for (int k = 0; k < 200; ++k) {
        const auto w = want.find(k);
        ASSERT_EQ(find(k), w == want.end() ? platform::HashSlots::kNone : w->second) << "key " << k << " at step " << step;
      }
    }
  }
  slots.clear();
  EXPECT_EQ(slots.size(), 0u);
  EXPECT_EQ(find(1), platform::HashSlots::kNone);
}

}  // namespace
