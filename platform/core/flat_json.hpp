#pragma once
// A JSON document read into one array of nodes and one block of text: a
// scene file of many objects costs a handful of allocations to read and to
// drop, where a tree of nlohmann::json values costs several per object.
// FlatJson::parse refuses exactly what readJsonFile documents in
// json_file.hpp, with the same messages; readJsonFile itself reads through
// it. Values are turned into
// nlohmann::json only where code asks for one (toJson).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Nesting of objects and lists every JSON file the engine reads keeps to
// (docs/scene-format.md#limits).
inline constexpr int kMaxJsonDepth = 128;

class FlatJson {
 public:
  enum class Type : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

 private:
  friend class FlatJsonReader;
  // A stretch of strings_.
  struct Span {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
  };
  // 32 bytes: a scene file of many objects holds several nodes per object.
  struct Node {
    Type type = Type::Null;
    bool boolean = false;
    std::uint32_t size = 0;   // members or elements
    std::uint32_t end = 0;    // the index past this node's subtree
    std::uint32_t first = 0;  // an object's first entry in order_
    Span key;                 // the key naming this node in its object
    union {
      Span text;  // a string's
      std::int64_t integer;
      std::uint64_t whole;
      double real;
    } value{};
  };
  std::string_view view(Span s) const { return std::string_view(strings_.data() + s.at, s.size); }

 public:
  class Value;
  // A list read piece by piece: the elements of the array under the key
  // `key` of the top-level object are handed to `take`, a few at a time and
  // in order, as soon as they have been read, and dropped from the document
  // once it returns. A scene of many objects is then built from nodes that
  // are still in the cache, and the whole list is never held. The array
  // itself stays in the document, empty.
  struct Stream {
    std::string_view key;
    std::function<void(std::span<const Value>)> take;
  };

  // Parses `text`; a problem throws LoadError naming `fileName` and the place.
  // A problem anywhere in the text is reported even when `stream` has been
  // handed elements before it. simdjson reads the text; only what it
  // refuses goes on to nlohmann's parser, which places the problem, or takes
  // what simdjson does not (a whole number beyond 64 bits, text after a NUL
  // byte).
  static FlatJson parse(std::string_view text, const std::string& fileName, const Stream* stream = nullptr);
  // The same through nlohmann's parser alone, to hold the two to the same
  // documents and the same messages.
  static FlatJson parsePlain(std::string_view text, const std::string& fileName, const Stream* stream = nullptr);
  // The same as parse for text followed by `room` more bytes of its block
  // that may be read but not used: with enough room simdjson reads the text
  // in place instead of copying it first.
  static FlatJson parseBlock(std::string_view text, std::size_t room, const std::string& fileName,
                             const Stream* stream = nullptr);

  // A node of the document; cheap to copy, valid while the document lives.
  class Value {
   public:
    Type type() const { return node().type; }
    bool isObject() const { return type() == Type::Object; }
    bool isArray() const { return type() == Type::Array; }
    bool isString() const { return type() == Type::String; }
    // The text of a string node.
    std::string_view text() const { return doc_->view(node().value.text); }
    // A number node's value as a double (as nlohmann::json's get<double>
    // gives it); false for any other node.
    bool number(double& out) const {
      const Node& n = node();
      switch (n.type) {
        case Type::Integer: out = static_cast<double>(n.value.integer); return true;
        case Type::Unsigned: out = static_cast<double>(n.value.whole); return true;
        case Type::Float: out = n.value.real; return true;
        default: return false;
      }
    }
    // Members of an object, elements of an array.
    std::size_t size() const { return node().size; }
    // The member `key` of an object; `found` false when there is none.
    Value member(std::string_view key, bool& found) const;
    // Calls f(key, value) for each member of an object, in the order of
    // their keys (the order nlohmann::json keeps them in).
    template <class F>
    void forEachMember(F&& f) const {
      const Node& n = node();
      for (std::uint32_t k = 0; k < n.size; ++k) {
        const std::uint32_t at = doc_->order_[n.first + k];
        f(doc_->view(doc_->nodes_[at].key), Value(doc_, at));
      }
    }
    // The first element of an array that has one.
    Value front() const { return Value(doc_, index_ + 1); }
    // Calls f(value) for each element of an array, in order.
    template <class F>
    void forEachElement(F&& f) const {
      const Node& n = node();
      for (std::uint32_t at = index_ + 1, k = 0; k < n.size; ++k, at = doc_->nodes_[at].end) f(Value(doc_, at));
    }
    nlohmann::json toJson() const;

   private:
    friend class FlatJson;
    friend class FlatJsonReader;
    Value(const FlatJson* doc, std::uint32_t index) : doc_(doc), index_(index) {}
    const Node& node() const { return doc_->nodes_[index_]; }
    const FlatJson* doc_;
    std::uint32_t index_;
  };

  Value root() const { return Value(this, 0); }
  // Nodes in the document (objects, arrays and plain values).
  std::size_t nodeCount() const { return nodes_.size(); }

  // A document can also hold values copied out of other documents, one
  // after another, to keep them past the life of their own (a streamed
  // list's elements): `copy` adds `v`, with everything under it, and
  // returns the copy. A few blocks hold any number of copies, where as
  // nlohmann::json they would be several small allocations each. Copies
  // stay valid until `clear`; views of their text, until the next copy.
  Value copy(const Value& v);
  void clear();

 private:
  std::vector<Node> nodes_;         // in the order of the text, parents first
  std::vector<std::uint32_t> order_;  // each object's members, sorted by key
  std::string strings_;               // every key and string
};

}  // namespace platform
