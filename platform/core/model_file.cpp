/*
 * Reads a glTF model, as plain JSON or in its binary container, and refuses it with a
 * ModelFileError at the first problem found. readModelFile loads the bytes and hands them to
 * checkModelBytes, which takes the JSON out of the container, parses it and runs a Checker over
 * the tree. The Checker goes from buffers to views, accessors, meshes and nodes, and each stage
 * uses the sizes and indexes that earlier ones have proved, so the order of the stages matters.
 * Last, it adds up what the drawn nodes need.
 */
#include "platform/core/model_file.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <vector>

#include "platform/core/content.hpp"
#include "platform/core/file_read.hpp"

namespace platform {

namespace {

using nlohmann::json;
// Stands for an index that is not given. An index that is given lies below the size of its list,
// so the two cannot be confused.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The caller makes sure that four bytes lie at `at`. They are copied, since a view may start at an
// address not aligned for a 32-bit read.
std::uint32_t word(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);  // little endian, as the container is
  return v;
}

// The bytes of each component type, 0 for a type that is none.
std::uint64_t componentBytes(std::uint64_t type) {
  switch (type) {
    case 5120: case 5121: return 1;  // byte, unsigned byte
    case 5122: case 5123: return 2;  // short, unsigned short
    case 5125: case 5126: return 4;  // unsigned int, float
    default: return 0;
  }
}

// 0 for an unknown name, which run() turns into an error.
std::uint64_t componentsOf(const std::string& type) {
  if (type == "SCALAR") return 1;
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4" || type == "MAT2") return 4;
  if (type == "MAT3") return 9;
  if (type == "MAT4") return 16;
  return 0;
}

// A whole number 0 or more, however the reader stored it.
bool isWhole(const json& v) { return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0); }

// Holds references only, so it must not outlive the arguments of checkModelBytes. The methods
// throw through fail() or return a value that can be used without another check.
struct Checker {
  const std::string& name;
  const json& doc;
  const std::filesystem::path& folder;
  const std::string& baseFolder;
  std::optional<std::uint64_t> binChunk;  // bytes of a .glb's own buffer

  [[noreturn]] void fail(const std::string& what) const {
    throw ModelFileError(fmt::format("{}: bad model: {}", name, what));
  }

  // The list under `key`, empty when it is not there.
  const json& list(const char* key, std::size_t most) const {
    // Static, because the function returns a reference that must stay valid after the call.
    static const json empty = json::array();
    const auto it = doc.find(key);
    if (it == doc.end()) return empty;
    if (!it->is_array()) fail(fmt::format("'{}' must be a list", key));
    if (it->size() > most) fail(fmt::format("{} {}, more than the {} a model may hold", it->size(), key, most));
    // Once this loop has passed, callers can look up keys in every entry without asking first
    // whether it is an object.
    for (const json& e : *it)
      if (!e.is_object()) fail(fmt::format("each of '{}' must be an object", key));
    return *it;
  }

  // A whole number 0 or more under `key` of `o`, or `fallback` without one.
  std::uint64_t whole(const json& o, const char* key, const std::string& place, std::uint64_t fallback) const {
    // Callers pass 0 as the fallback, so a missing 'byteLength' or 'count' meets the same "1 or
    // more" check as a written 0.
    const auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (!isWhole(*it)) fail(fmt::format("{}: '{}' must be a whole number 0 or more", place, key));
    return it->get<std::uint64_t>();
  }

  // The index under `key` of `o` into a list of `count` `what`s; kNone without one.
  std::size_t index(const json& o, const char* key, std::size_t count, const std::string& place,
                    const char* what) const {
    // The key is looked for first because operator[] on a const object must not be given a key
    // that is absent.
    return indexValue(o.contains(key) ? &o[key] : nullptr, count, place, key, what);
  }
  std::size_t indexValue(const json* v, std::size_t count, const std::string& place, const char* key,
                         const char* what) const {
    if (!v) return kNone;
    // Compared as 64 bits before the cast, so a huge number cannot shrink into a valid index. With
    // a count of 3, 0 to 2 pass; with an empty list nothing does.
    if (!isWhole(*v) || v->get<std::uint64_t>() >= count)
      fail(fmt::format("{}: '{}' names no {} ({})", place, key, what, jsonExcerpt(*v)));
    return static_cast<std::size_t>(v->get<std::uint64_t>());
  }

  // A file a buffer or a picture names, when it is not inside the model.
  void resource(const json& o, const std::string& place, bool picture) const {
    const auto it = o.find("uri");
    // Having no 'uri' is no error here: run() has already dealt with that case for buffers, and a
    // picture may lie in a buffer view instead.
    if (it == o.end()) return;
    if (!it->is_string()) fail(fmt::format("{}: 'uri' must be text", place));
    const std::string uri = it->get<std::string>();
    // The data is written in the model itself, so there is no file to look for.
    if (uri.starts_with("data:")) return;
    const std::string shown = textExcerpt(uri);
    // A picture's problems are named as the texture reader names them.
    const std::string lead = picture ? fmt::format("{}: texture {}", name, shown)
                                     : fmt::format("{}: bad model: {} '{}'", name, place, shown);
    const std::optional<std::filesystem::path> rel = modelResource(folder, baseFolder, uri);
    if (!rel) throw ModelFileError(lead + ": not a path inside the content folder");
    const std::filesystem::path file = folder / *rel;
    if (const std::string problem = notAFileProblem(file); !problem.empty())
      throw ModelFileError(fmt::format("{}: {}", lead, problem == "not found" ? "file not found" : problem));
    std::error_code ec;
    // A size that cannot be read is passed over here; only a known size above the limit is
    // refused.
    if (const auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxModelFileBytes)
      throw ModelFileError(
          fmt::format("{}: more than {}, the most a model's file may hold", lead, byteLimitText(kMaxModelFileBytes)));
  }

  void run() {
    if (!doc.is_object()) fail("the file must hold a JSON object");
    const json& buffers = list("buffers", kMaxModelAccessors);
    const json& views = list("bufferViews", kMaxModelAccessors);
    const json& accessors = list("accessors", kMaxModelAccessors);
    const json& images = list("images", kMaxModelAccessors);
    const json& textures = list("textures", kMaxModelAccessors);
    const json& materials = list("materials", kMaxModelAccessors);
    const json& meshes = list("meshes", kMaxModelMeshes);
    const json& nodes = list("nodes", kMaxModelNodes);
    const json& scenes = list("scenes", kMaxModelNodes);

    // Entry b belongs to buffer b. viewOf, countOf and drawnBy below line up with their lists in
    // the same way, which lets a checked index be used on them directly.
    std::vector<std::uint64_t> bufferBytes;
    for (std::size_t b = 0; b < buffers.size(); ++b) {
      const json& buffer = buffers[b];
      const std::string place = fmt::format("buffer {}", b);
      const std::uint64_t bytes = whole(buffer, "byteLength", place, 0);
      if (bytes == 0) fail(place + ": 'byteLength' must be 1 or more");
      if (bytes > kMaxModelFileBytes)
        fail(fmt::format("{}: {} bytes, more than the {} a model's buffer may hold", place, bytes,
                         byteLimitText(kMaxModelFileBytes)));
      if (!buffer.contains("uri")) {
        // Only the first buffer may go without a 'uri', and only when the container brought a
        // binary chunk.
        if (b != 0 || !binChunk) fail(place + ": no 'uri' and no data of its own in the file");
        // The chunk may be longer than the buffer, as when 10 bytes are padded to 12, but not
        // shorter.
        if (bytes > *binChunk) fail(fmt::format("{}: {} bytes, more than the file's own {}", place, bytes, *binChunk));
      }
      resource(buffer, place, false);
      bufferBytes.push_back(bytes);
    }

    struct View {
      std::uint64_t bytes, stride;
    };
    std::vector<View> viewOf;
    for (std::size_t v = 0; v < views.size(); ++v) {
      const json& view = views[v];
      const std::string place = fmt::format("buffer view {}", v);
      const std::size_t b = index(view, "buffer", buffers.size(), place, "buffer");
      if (b == kNone) fail(place + ": no 'buffer'");
      const std::uint64_t offset = whole(view, "byteOffset", place, 0);
      const std::uint64_t bytes = whole(view, "byteLength", place, 0);
      const std::uint64_t stride = whole(view, "byteStride", place, 0);
      if (bytes == 0) fail(place + ": 'byteLength' must be 1 or more");
      // Written as a subtraction because offset + bytes could wrap around in 64 bits. In a buffer
      // of 100 bytes, an offset of 60 leaves 40, so a view of 50 is refused.
      if (offset > bufferBytes[b] || bytes > bufferBytes[b] - offset)
        fail(fmt::format("{}: bytes {} to {} lie past the end of buffer {} ({} bytes)", place, offset, offset + bytes,
                         b, bufferBytes[b]));
      // Asks for the key itself, since a missing stride also reads as 0 and is allowed, while a
      // written 0 is not.
      if (view.contains("byteStride") && (stride < 4 || stride > 252))
        fail(place + ": 'byteStride' must be from 4 to 252");
      viewOf.push_back({bytes, stride});
    }

    std::vector<std::uint64_t> countOf;
    for (std::size_t a = 0; a < accessors.size(); ++a) {
      const json& accessor = accessors[a];
      const std::string place = fmt::format("accessor {}", a);
      const std::uint64_t count = whole(accessor, "count", place, 0);
      if (count == 0) fail(place + ": 'count' must be 1 or more");
      const std::uint64_t component = componentBytes(whole(accessor, "componentType", place, 0));
      if (component == 0) fail(place + ": 'componentType' is not one of glTF's");
      const auto type = accessor.find("type");
      const std::uint64_t n = type != accessor.end() && type->is_string() ? componentsOf(type->get<std::string>()) : 0;
      if (n == 0) fail(place + ": 'type' must be SCALAR, VEC2, VEC3, VEC4, MAT2, MAT3 or MAT4");
      const std::size_t v = index(accessor, "bufferView", views.size(), place, "buffer view");
      if (v == kNone) fail(place + ": no 'bufferView'");
      const std::uint64_t offset = whole(accessor, "byteOffset", place, 0);
      const std::uint64_t size = component * n;
      // Without a stride the elements are packed tightly. The last one needs only its own size:
      // ten VEC3 floats at stride 16 take 16 * 9 + 12 = 156 bytes, not 160.
      const std::uint64_t stride = viewOf[v].stride ? viewOf[v].stride : size;
      // Every number below the view's 64 MiB: no product can overflow.
      if (offset > viewOf[v].bytes || count > viewOf[v].bytes ||
          offset + stride * (count - 1) + size > viewOf[v].bytes)
        fail(fmt::format("{}: {} elements reach past the end of buffer view {} ({} bytes)", place, count, v,
                         viewOf[v].bytes));
      countOf.push_back(count);
    }

    for (std::size_t i = 0; i < images.size(); ++i) {
      const std::string place = fmt::format("image {}", i);
      // Called for its check alone; the index is not needed later, and a picture without a buffer
      // view passes.
      index(images[i], "bufferView", views.size(), place, "buffer view");
      resource(images[i], place, true);
    }
    for (std::size_t t = 0; t < textures.size(); ++t)
      index(textures[t], "source", images.size(), fmt::format("texture {}", t), "image");

    // What each mesh draws.
    struct Drawn {
      // Counted per use, not per accessor: two primitives that share 100 positions add 200
      // vertices.
      std::uint64_t vertices = 0, indices = 0;
    };
    std::vector<Drawn> drawnBy;
    std::size_t primitives = 0;
    for (std::size_t m = 0; m < meshes.size(); ++m) {
      const std::string place = fmt::format("mesh {}", m);
      const auto ps = meshes[m].find("primitives");
      if (ps == meshes[m].end() || !ps->is_array()) fail(place + ": 'primitives' must be a list");
      // Summed over all meshes, and tested before this mesh's primitives are walked.
      primitives += ps->size();
      if (primitives > kMaxModelPrimitives)
        fail(fmt::format("more than the {} primitives a model may hold", kMaxModelPrimitives));
      Drawn d;
      for (std::size_t p = 0; p < ps->size(); ++p) {
        const json& prim = (*ps)[p];
        const std::string at = fmt::format("{}, primitive {}", place, p);
        if (!prim.is_object()) fail(at + ": must be an object");
        const auto attributes = prim.find("attributes");
        if (attributes == prim.end() || !attributes->is_object()) fail(at + ": 'attributes' must be an object");
        // Every attribute is checked here, which is why POSITION can be read below as a plain
        // number and used on countOf.
        for (const auto& [key, value] : attributes->items())
          indexValue(&value, accessors.size(), at, key.c_str(), "accessor");
        index(prim, "material", materials.size(), at, "material");
        const std::size_t pos = attributes->contains("POSITION")
                                    ? static_cast<std::size_t>((*attributes)["POSITION"].get<std::uint64_t>())
                                    : kNone;
        const std::size_t idx = index(prim, "indices", accessors.size(), at, "accessor");
        if (pos != kNone) d.vertices += countOf[pos];
        // A primitive without indices draws its vertices in order, so they count as indices too:
        // 36 positions alone add 36, while an index list of 60 adds 60.
        d.indices += idx != kNone ? countOf[idx] : pos != kNone ? countOf[pos] : 0;
      }
      drawnBy.push_back(d);
    }

    // The nodes: a forest, each node with at most one parent.
    std::vector<std::size_t> parent(nodes.size(), kNone), meshOf(nodes.size(), kNone);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      const std::string place = fmt::format("node {}", n);
      meshOf[n] = index(nodes[n], "mesh", meshes.size(), place, "mesh");
      const auto children = nodes[n].find("children");
      if (children == nodes[n].end()) continue;
      if (!children->is_array()) fail(place + ": 'children' must be a list");
      for (const json& c : *children) {
        const std::size_t child = indexValue(&c, nodes.size(), place, "children", "node");
        if (child == n) fail(fmt::format("{} is its own child", place));
        // Tested before the general case below, which would otherwise report a node as the child
        // of the same parent twice over.
        if (parent[child] == n) fail(fmt::format("{} lists node {} twice as a child", place, child));
        if (parent[child] != kNone)
          fail(fmt::format("node {} is a child of both node {} and node {} (the nodes must form a tree)", child,
                           parent[child], n));
        parent[child] = n;
      }
    }
    // Depth of each node from its root; a node never reached sits in a cycle.
    std::vector<int> depth(nodes.size(), -1);
    std::vector<std::size_t> stack;
    for (std::size_t n = 0; n < nodes.size(); ++n)
      if (parent[n] == kNone) {
        depth[n] = 0;
        stack.push_back(n);
      }
    // This ends even when there is a cycle: with one parent at most, no node is pushed twice, and
    // no root leads into a cycle. If nodes 0 and 1 are each other's child, neither is a root and
    // both keep a depth of -1.
    while (!stack.empty()) {
      const std::size_t n = stack.back();
      stack.pop_back();
      if (const auto children = nodes[n].find("children"); children != nodes[n].end())
        for (const json& c : *children) {
          // No check is needed, as the loop that filled `parent` has been over every child index.
          const auto child = static_cast<std::size_t>(c.get<std::uint64_t>());
          depth[child] = depth[n] + 1;
          // Roots have depth 0, so a node at exactly kMaxModelNodeDepth still passes.
          if (depth[child] > kMaxModelNodeDepth)
            fail(fmt::format("node {} nests more than {} deep", child, kMaxModelNodeDepth));
          stack.push_back(child);
        }
    }
    for (std::size_t n = 0; n < nodes.size(); ++n)
      if (depth[n] < 0) fail(fmt::format("node {} is its own ancestor (the nodes form a cycle)", n));

    // The roots drawn: those of the default scene, or every root without scenes.
    std::vector<std::size_t> roots;
    if (!scenes.empty()) {
      // Without a 'scene' key the first scene is the one drawn.
      const std::size_t s = doc.contains("scene") ? index(doc, "scene", scenes.size(), "the file", "scene") : 0;
      // Every scene is checked, but only scene s gives roots. If it has no 'nodes', nothing counts
      // as drawn.
      for (std::size_t i = 0; i < scenes.size(); ++i) {
        const std::string place = fmt::format("scene {}", i);
        const auto listed = scenes[i].find("nodes");
        if (listed == scenes[i].end()) continue;
        if (!listed->is_array()) fail(place + ": 'nodes' must be a list");
        std::vector<bool> seen(nodes.size(), false);
        for (const json& v : *listed) {
          const std::size_t n = indexValue(&v, nodes.size(), place, "nodes", "node");
          if (parent[n] != kNone) fail(fmt::format("{}: node {} is a child of node {}, not a root", place, n, parent[n]));
          // A root listed twice would have its whole tree counted twice in the totals below.
          if (seen[n]) fail(fmt::format("{} lists node {} twice", place, n));
          seen[n] = true;
          if (i == s) roots.push_back(n);
        }
      }
    } else {
      for (std::size_t n = 0; n < nodes.size(); ++n)
        if (parent[n] == kNone) roots.push_back(n);
    }
    Drawn total;
    // The walk is known to end, because cycles were refused above.
    stack = roots;
    while (!stack.empty()) {
      const std::size_t n = stack.back();
      stack.pop_back();
      if (meshOf[n] != kNone) {
        // A mesh counts once for each node that shows it: 1000 vertices under three nodes make
        // 3000. The limits are tested after each node, so the sums stop growing soon after passing
        // them.
        total.vertices += drawnBy[meshOf[n]].vertices;
        total.indices += drawnBy[meshOf[n]].indices;
        if (total.vertices > kMaxModelVertices)
          fail(fmt::format("it draws more than the {} vertices a model may draw", kMaxModelVertices));
        if (total.indices > kMaxModelIndices)
          fail(fmt::format("it draws more than the {} indices a model may draw", kMaxModelIndices));
      }
      if (const auto children = nodes[n].find("children"); children != nodes[n].end())
        for (const json& c : *children) stack.push_back(static_cast<std::size_t>(c.get<std::uint64_t>()));
    }
  }
};

}  // namespace

// The result is relative to `folder`, and callers join the two. A uri is taken relative to the
// model's own folder: "skin.png" with a base of "models/cat" gives "models/cat/skin.png". An empty
// uri gives nothing, as it would otherwise name the folder itself.
std::optional<std::filesystem::path> modelResource(const std::filesystem::path& folder, const std::string& baseFolder,
                                                   std::string_view uri) {
  const std::string rel = baseFolder.empty() ? std::string(uri) : baseFolder + "/" + std::string(uri);
  if (uri.empty() || !insideFolder(folder, rel)) return std::nullopt;
  return std::filesystem::path(rel);
}

// `name` serves only for messages; `folder` and `baseFolder` are where files named by the model
// are looked for.
void checkModelBytes(std::string_view bytes, bool binary, const std::string& name, const std::filesystem::path& folder,
                     const std::string& baseFolder) {
  std::string_view text = bytes;
  std::optional<std::uint64_t> binChunk;
  if (binary) {
    // The container: a 12-byte header, a JSON chunk, then perhaps a binary one.
    const auto bad = [&](const char* what) { throw ModelFileError(fmt::format("{}: bad model: {}", name, what)); };
    // The size is tested first, since the five header words up to byte 20 are read without further
    // checks.
    if (bytes.size() < 20 || word(bytes, 0) != 0x46546C67u) bad("not a binary glTF file");
    if (word(bytes, 4) != 2) bad("not glTF version 2");
    if (word(bytes, 8) > bytes.size()) bad("the file is shorter than its header says");
    const std::size_t total = word(bytes, 8);
    const std::size_t jsonBytes = word(bytes, 12);
    if (word(bytes, 16) != 0x4E4F534Au) bad("the first chunk is not JSON");
    if (jsonBytes > total - 20) bad("the JSON chunk reaches past the end of the file");
    text = bytes.substr(20, jsonBytes);
    // The next chunk starts at a multiple of four: 21 bytes of JSON are rounded up to 24, so it
    // begins at byte 44.
    const std::size_t next = 20 + ((jsonBytes + 3) & ~std::size_t{3});
    // With no room for a chunk header, or with a chunk of another type, binChunk stays empty and
    // the first buffer then needs a 'uri'.
    if (next + 8 <= total && word(bytes, next + 4) == 0x004E4942u) {
      if (word(bytes, next) > total - next - 8) bad("the binary chunk reaches past the end of the file");
      binChunk = word(bytes, next);
    }
  }
  json doc;
  try {
    doc = parseJsonText(text, name);
  } catch (const LoadError& e) {
    std::string what = e.what();
    // The parser's message may already start with the name, which would then appear twice.
    if (what.starts_with(name + ": ")) what.erase(0, name.size() + 2);
    throw ModelFileError(fmt::format("{}: bad model: {}", name, what));
  }
  Checker{name, doc, folder, baseFolder, binChunk}.run();
}

ModelFile readModelFile(const std::filesystem::path& folder, std::string_view relative) {
  ModelFile out;
  out.file = folder / std::filesystem::path(std::string(relative));
  const std::string name = out.file.string();
  // Tested before the file is opened, so a path that leads out of the folder is never read.
  if (!insideFolder(folder, relative))
    throw ModelFileError(fmt::format("{}: bad model: '{}' is not a path inside the content folder", name,
                                     textExcerpt(relative)));
  try {
    out.bytes = readWholeFile(out.file, kMaxModelFileBytes);
  } catch (const FileReadError& e) {
    if (notAFileProblem(out.file) == "not found") throw ModelFileError(fmt::format("{}: model file not found", name));
    throw ModelFileError(e.what());
  }
  // The ending alone decides, letter case included: "cat.GLB" is parsed as JSON text.
  out.binary = relative.ends_with(".glb");
  // "models/cat/cat.glb" gives "models/cat", and a model at the top of the folder gives an empty
  // string, which modelResource handles separately.
  out.baseFolder = std::filesystem::path(std::string(relative)).parent_path().generic_string();
  // Checked before the return, so a caller gets either a model that passed or an exception.
  checkModelBytes(out.bytes, out.binary, name, folder, out.baseFolder);
  return out;
}

}  // namespace platform
