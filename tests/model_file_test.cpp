// Model files as the engine reads them before any glTF library does: each
// bad one (a file or URI leading out of the content folder, a special file,
// nesting, a node graph that is no tree, sizes past a limit, an accessor
// past its buffer) is one line naming the file and what is wrong, and
// `arbook check` reports it at the view that names it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/check/checker.hpp"
#include "platform/core/model_file.hpp"
#include "test_support.hpp"

namespace {

using nlohmann::json;
using enginetest::ScratchFolder;

// One triangle, its three positions in a data URI.
json triangle() {
  // Accessor, view and buffer all end at byte 36: three elements of three 4-byte floats, 3 * 12.
  // With no slack, a case below needs to raise only one number to run past an end.
  return json::parse(R"({
    "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
    "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}],
    "bufferViews": [{"buffer": 0, "byteLength": 36}],
    "buffers": [{"byteLength": 36,
                 "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}]
  })");
}

// `count` nodes in a chain, each the child of the one before, the last
// showing the mesh.
json chain(int count) {
  // The scene from triangle() still lists node 0, which stays the only root. chain(66) makes nodes
  // 0 to 65, the last of them 65 links below the root, one more than the 64 the depth case allows.
  json m = triangle();
  m["nodes"] = json::array();
  for (int i = 0; i < count; ++i) m["nodes"].push_back(i + 1 < count ? json{{"children", {i + 1}}} : json{{"mesh", 0}});
  return m;
}

// Turns the outcome into text that can be compared: empty when the model is accepted, else the
// error's message. Only ModelFileError is caught, so an exception of another type escapes and
// fails the test instead of passing for a refusal.
std::string problem(const ScratchFolder& dir, const std::string& relative) {
  try {
    platform::readModelFile(dir.path(), relative);
    return "";
  } catch (const platform::ModelFileError& e) {
    return e.what();
  }
}

TEST(ModelFile, ATriangleWithItsDataInsideOrBesideItPasses) {
  ScratchFolder dir;
  dir.write("models/inside.gltf", triangle().dump());
  json beside = triangle();
  // The URI is relative to the model's own folder, not to the content folder, so the bytes belong
  // in models/parts/.
  beside["buffers"][0]["uri"] = "parts/tri.bin";
  dir.write("models/beside.gltf", beside.dump());
  // The length must match the buffer's byteLength of 36. Three equal points make a degenerate
  // triangle, which still passes, as the check is of structure and not of shape.
  dir.write("models/parts/tri.bin", std::string(36, '\0'));
  for (const char* file : {"models/inside.gltf", "models/beside.gltf"}) EXPECT_EQ(problem(dir, file), "") << file;
}

// Each bad model against what its message says after "FILE: ".
TEST(ModelFile, EachBadModelIsOneLineNamingTheFileAndWhatIsWrong) {
  // `says` is the whole message after the path, not a fragment, so a change to any wording has to
  // be made here too.
  struct Case {
    const char* what;
    std::function<json()> model;
    const char* says;
  };
  // Makes a model builder from one change. Each call starts from a fresh triangle(), so a case
  // differs from a good model only by its own change and nothing carries over to the next.
  const auto with = [](std::function<void(json&)> change) {
    // Captured by copy, since the parameter is gone by the time the returned builder runs.
    return [change] {
      json m = triangle();
      change(m);
      return m;
    };
  };
  // The accessor cases work on 12-byte elements: a count of 4 needs 48 bytes, and an offset of 4
  // with a count of 3 needs 4 + 36 = 40, both past 36. The count of 2^62 is there for overflow:
  // 2^62 * 12 is 3 * 2^64, which wraps to 0 in 64 bits, so a plain product would seem to fit.
  const Case cases[] = {
      {"a buffer up and out", with([](json& m) { m["buffers"][0]["uri"] = "../../../../../../../../../etc/passwd"; }),
       "bad model: buffer 0 '../../../../../../../../../etc/passwd': not a path inside the content folder"},
      {"a buffer through a link out", with([](json& m) { m["buffers"][0]["uri"] = "out.bin"; }),
       "bad model: buffer 0 'out.bin': not a path inside the content folder"},
      {"a buffer that is a FIFO", with([](json& m) { m["buffers"][0]["uri"] = "pipe.bin"; }),
       "bad model: buffer 0 'pipe.bin': a FIFO, not a file"},
      {"a buffer that is missing", with([](json& m) { m["buffers"][0]["uri"] = "absent.bin"; }),
       "bad model: buffer 0 'absent.bin': file not found"},
      {"a buffer past the size limit", with([](json& m) { m["buffers"][0]["byteLength"] = 1ull << 40; }),
       "bad model: buffer 0: 1099511627776 bytes, more than the 64 MiB a model's buffer may hold"},
      {"a picture up and out", with([](json& m) { m["images"] = {{{"uri", "../page.png"}}}; }),
       "texture ../page.png: not a path inside the content folder"},
      {"a picture from the root", with([](json& m) { m["images"] = {{{"uri", "/etc/passwd"}}}; }),
       "texture /etc/passwd: not a path inside the content folder"},
      {"a view past its buffer", with([](json& m) { m["bufferViews"][0]["byteLength"] = 48; }),
       "bad model: buffer view 0: bytes 0 to 48 lie past the end of buffer 0 (36 bytes)"},
      {"an accessor past its view", with([](json& m) { m["accessors"][0]["count"] = 4; }),
       "bad model: accessor 0: 4 elements reach past the end of buffer view 0 (36 bytes)"},
      {"an accessor past its view by its offset", with([](json& m) { m["accessors"][0]["byteOffset"] = 4; }),
       "bad model: accessor 0: 3 elements reach past the end of buffer view 0 (36 bytes)"},
      {"an accessor of a count beyond any buffer", with([](json& m) { m["accessors"][0]["count"] = 1ull << 62; }),
       "bad model: accessor 0: 4611686018427387904 elements reach past the end of buffer view 0 (36 bytes)"},
      {"a node naming no mesh", with([](json& m) { m["nodes"][0]["mesh"] = 3; }),
       "bad model: node 0: 'mesh' names no mesh (3)"},
      {"a negative index", with([](json& m) { m["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = -1; }),
       "bad model: mesh 0, primitive 0: 'POSITION' names no accessor (-1)"},
      {"a node its own child", with([](json& m) { m["nodes"][0]["children"] = {0}; }),
       "bad model: node 0 is its own child"},
      {"a child listed twice", with([](json& m) { m["nodes"] = {{{"children", {1, 1}}}, {{"mesh", 0}}}; }),
       "bad model: node 0 lists node 1 twice as a child"},
      {"a node of two parents",
       with([](json& m) { m["nodes"] = {{{"children", {2}}}, {{"children", {2}}}, {{"mesh", 0}}}; }),
       "bad model: node 2 is a child of both node 0 and node 1 (the nodes must form a tree)"},
      {"nodes in a ring", with([](json& m) { m["nodes"] = {{{"children", {1}}}, {{"children", {0}}}}; m.erase("scenes"); }),
       "bad model: node 0 is its own ancestor (the nodes form a cycle)"},
      {"a scene listing a child", with([](json& m) { m["nodes"] = {{{"children", {1}}}, {{"mesh", 0}}};
                                                     // Node 0 is a proper root. Node 1 already hangs
                                                     // below it, so the second entry alone is at fault.
                                                     m["scenes"][0]["nodes"] = {0, 1}; }),
       "bad model: scene 0: node 1 is a child of node 0, not a root"},
      {"a scene listing a node twice", with([](json& m) { m["scenes"][0]["nodes"] = {0, 0}; }),
       "bad model: scene 0 lists node 0 twice"},
      {"a default scene that is not there", with([](json& m) { m["scene"] = 2; }),
       "bad model: the file: 'scene' names no scene (2)"},
      {"nodes nested too deep", [] { return chain(platform::kMaxModelNodeDepth + 2); },
       "bad model: node 65 nests more than 64 deep"},
      {"too many nodes", with([](json& m) { m["nodes"] = json::array(); for (int i = 0; i < 4097; ++i) m["nodes"].push_back(json::object()); }),
       "bad model: 4097 nodes, more than the 4096 a model may hold"},
      // One mesh of a million vertices shown by five nodes: five million drawn.
      {"too many vertices drawn", with([](json& m) {
         // Buffer, view and accessor grow together, 1000000 * 12 = 12000000 bytes. That agrees
         // throughout and stays below 64 MiB, so no size or range message comes before the one on
         // drawn vertices.
         m["buffers"][0]["byteLength"] = 12000000;
         m["bufferViews"][0]["byteLength"] = 12000000;
         m["accessors"][0]["count"] = 1000000;
         m["nodes"] = json::array();
         // The limit counts a mesh once for each node showing it: five nodes make 5000000
         // vertices, past 4194304, where four would make 4000000 and stay within it.
         for (int i = 0; i < 5; ++i) m["nodes"].push_back({{"mesh", 0}});
         // triangle() lists node 0 alone; all five must be in the scene to be drawn.
         m["scenes"][0]["nodes"] = {0, 1, 2, 3, 4};
       }),
       "bad model: it draws more than the 4194304 vertices a model may draw"},
      {"a list that is no list", with([](json& m) { m["nodes"] = 7; }), "bad model: 'nodes' must be a list"},
      {"a type that is not glTF's", with([](json& m) { m["accessors"][0]["type"] = "VEC5"; }),
       "bad model: accessor 0: 'type' must be SCALAR, VEC2, VEC3, VEC4, MAT2, MAT3 or MAT4"},
  };
  ScratchFolder dir;
  // Neither create_symlink nor mkfifo makes parent folders, and both run before the first
  // dir.write.
  std::filesystem::create_directories(dir.path() / "models");
  // The name out.bin looks harmless in itself; only following the link shows that it leaves the
  // content folder.
  std::filesystem::create_symlink("/etc/passwd", dir.path() / "models/out.bin");
  // Opening a FIFO to read normally blocks until a writer comes, and none does here. A reader that
  // opened the file before looking at its type would hang the test, not fail it.
  ASSERT_EQ(::mkfifo((dir.path() / "models/pipe.bin").c_str(), 0600), 0);
  for (const Case& c : cases) {
    // Each case overwrites the same file, so the expected path is constant and the link and FIFO
    // beside it serve every case.
    dir.write("models/m.gltf", c.model().dump());
    EXPECT_EQ(problem(dir, "models/m.gltf"), (dir.path() / "models/m.gltf").string() + ": " + c.says) << c.what;
  }
}

// What is wrong with the model file itself, before its JSON is looked at.
TEST(ModelFile, TheFileItselfIsConfinedOrdinaryBoundedAndNotNestedTooDeep) {
  ScratchFolder dir;
  // A second folder outside the content folder holds a good model, so the link to it can be
  // refused only for where it leads.
  ScratchFolder elsewhere;
  elsewhere.write("m.gltf", triangle().dump());
  std::filesystem::create_directories(dir.path() / "models");
  std::filesystem::create_symlink(elsewhere.path() / "m.gltf", dir.path() / "models/link.gltf");
  ASSERT_EQ(::mkfifo((dir.path() / "models/pipe.gltf").c_str(), 0600), 0);
  // The brackets balance, so this is well-formed JSON and depth is the only thing to complain of.
  // At 100000 levels, a parser that recursed without a limit could run out of stack.
  dir.write("models/deep.gltf", std::string(100000, '[') + std::string(100000, ']'));
  // Just the four-byte magic of a binary glTF file, whose header is 12 bytes long.
  dir.write("models/short.glb", "glTF");
  // One byte past the limit, the smallest size that must be refused. Growing the file by
  // resize_file avoids building 64 MiB of text in memory.
  std::filesystem::resize_file(dir.write("models/huge.gltf", ""), platform::kMaxModelFileBytes + 1);
  std::string deepPlace = "bad model: ";  // the place quoted to its first 60 characters
  // Each array is element 0 of the one around it, so the place reads 0/0/0/ and so on; 30 rounds
  // of two characters give the 60 that are quoted.
  for (int i = 0; i < 30; ++i) deepPlace += "0/";
  struct Case {
    const char* file;
    // A std::string, not a const char* as in the table above, because one message is put together
    // from deepPlace at run time.
    std::string says;
  };
  for (const Case& c : {
           // Climbing out with '..' and leaving through a link get the same words. The FIFO,
           // absent and oversized files are reported without "bad model: ", so that prefix is
           // written out in each case that has it.
           Case{"../elsewhere/m.gltf", "bad model: '../elsewhere/m.gltf' is not a path inside the content folder"},
           Case{"models/link.gltf", "bad model: 'models/link.gltf' is not a path inside the content folder"},
           Case{"models/pipe.gltf", "a FIFO, not a file"},
           Case{"models/absent.gltf", "model file not found"},
           Case{"models/huge.gltf", "more than 64 MiB, the most a file of this kind may hold"},
           Case{"models/deep.gltf", deepPlace + "...: nested deeper than 128 levels"},
           Case{"models/short.glb", "bad model: not a binary glTF file"},
       }) {
    const std::string what = problem(dir, c.file);
    // The path is joined but not normalised, so '..' is expected in the message just as it was
    // given.
    EXPECT_EQ(what, (dir.path() / c.file).string() + ": " + c.says) << c.file;
  }
}

// `arbook check` reads every model a view names, in scenes and templates.
TEST(ModelFile, CheckReportsABadModelAtTheViewNamingIt) {
  // Must come before checkContent, since the scene refers to the component class MeshView by name.
  arbook::registerAllClasses();
  ScratchFolder dir;
  dir.write("catalogue.json", R"({"start": "Main", "scenes": {"Main": "scenes/main.json"}})");
  dir.write("scenes/main.json", R"({"objects": [{"name": "Cat", "components": [
    {"class": "MeshView", "fields": {"mesh": "models/cat.gltf"}}]}]})");
  json cat = triangle();
  // The same fault as "a child listed twice" above, so its message is already known and this test
  // is about where it is reported.
  cat["nodes"] = {{{"children", {1, 1}}}, {{"mesh", 0}}};
  dir.write("models/cat.gltf", cat.dump());
  // Here the bad model does not surface as an exception: it becomes a finding in the report.
  const arbook::check::Report report = arbook::check::checkContent({dir.path(), {}});
  std::vector<std::string> lines;
  // Findings of other severities are left out, so a mere warning about this bare book does not
  // upset the match.
  for (const arbook::check::Finding& f : report.findings)
    if (f.severity == arbook::check::Severity::Error) lines.push_back(f.line());
  // ElementsAre wants exactly this one line, so a fault reported twice fails as well. The line
  // leads from the scene file through object, component and field to the model reader's own
  // message, path included.
  EXPECT_THAT(lines, ::testing::ElementsAre("error: " + (dir.path() / "scenes/main.json").string() +
                                            ": object 'Cat', component MeshView, field 'mesh': " +
                                            (dir.path() / "models/cat.gltf").string() +
                                            ": bad model: node 0 lists node 1 twice as a child"));
}

}  // namespace
