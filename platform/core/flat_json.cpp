#include "platform/core/flat_json.hpp"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "platform/core/load_error.hpp"

namespace platform {

namespace {

using Json = nlohmann::json;

// "line L, column C" of the byte at `offset` (0-based) in `text`.
std::string lineAndColumn(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return fmt::format("line {}, column {}", line, column);
}

}  // namespace

// Builds the document from a parser's events (nlohmann's, or those of a
// document simdjson has read, replayed), refusing what the parser would
// accept or abort on: a key twice in one object, nesting deeper than the
// limit, a number beyond the range of a double.
class FlatJsonReader {
 public:
  FlatJsonReader(FlatJson& doc, std::string_view text, const FlatJson::Stream* stream)
      : doc_(doc), text_(text), stream_(stream) {
    doc_.strings_.reserve(text.size());
    // About one node in 7 bytes of a scene file; a streamed list holds only
    // a few of its elements at a time.
    doc_.nodes_.reserve(stream ? std::min<std::size_t>(text.size() / 7 + 1, 2 * kBatchNodes) : text.size() / 7 + 1);
  }

  bool null() {
    leaf(FlatJson::Type::Null);
    return true;
  }
  bool boolean(bool v) {
    leaf(FlatJson::Type::Boolean).boolean = v;
    return true;
  }
  // A whole number below zero. Any other is held as unsigned, whichever
  // parser read it and however it was written ("-0" too).
  bool number_integer(Json::number_integer_t v) {
    if (v >= 0) return number_unsigned(static_cast<Json::number_unsigned_t>(v));
    leaf(FlatJson::Type::Integer).value.integer = v;
    return true;
  }
  bool number_unsigned(Json::number_unsigned_t v) {
    leaf(FlatJson::Type::Unsigned).value.whole = v;
    return true;
  }
  bool number_float(Json::number_float_t v, const Json::string_t& /*text*/) { return real(v); }
  bool real(double v) {
    leaf(FlatJson::Type::Float).value.real = v;
    return true;
  }
  bool string(Json::string_t& v) { return text(v); }
  bool text(std::string_view v) {
    const FlatJson::Span text = keep(v);
    leaf(FlatJson::Type::String).value.text = text;
    return true;
  }
  bool binary(Json::binary_t& /*v*/) {  // never in JSON text
    leaf(FlatJson::Type::Null);
    return true;
  }
  bool start_object(std::size_t /*size*/) { return open(FlatJson::Type::Object); }
  bool start_array(std::size_t /*size*/) { return open(FlatJson::Type::Array); }
  bool end_object() {
    Level& level = stack_.back();
    FlatJson::Node& n = doc_.nodes_[level.node];
    // The members in the order of their keys, as nlohmann::json holds them.
    const auto from = members_.begin() + static_cast<std::ptrdiff_t>(level.members);
    const auto& nodes = doc_.nodes_;
    std::sort(from, members_.end(), [&](std::uint32_t a, std::uint32_t b) { return doc_.view(nodes[a].key) < doc_.view(nodes[b].key); });
    n.first = static_cast<std::uint32_t>(doc_.order_.size());
    doc_.order_.insert(doc_.order_.end(), from, members_.end());
    members_.erase(from, members_.end());
    return close();
  }
  bool end_array() {
    if (stack_.back().node == streamed_) {
      hand();
      stack_.back().count = 0;  // its elements are gone
      streamed_ = kNone;
    }
    return close();
  }
  bool key(Json::string_t& k) { return name(k); }
  bool name(std::string_view k) {
    Level& level = stack_.back();
    if (hasKey(level, k)) {
      error_ = fmt::format("{}: the key '{}' is written twice in one object", place(), textExcerpt(k));
      return false;
    }
    level.key = keep(k);
    return true;
  }
  bool parse_error(std::size_t position, const std::string& /*token*/, const Json::exception& e) {
    std::string what = e.what();
    if (e.id == 406) {  // out_of_range: a number a double cannot hold
      const std::size_t start = what.find('\'');
      const std::size_t end = what.rfind('\'');
      const std::string number = start != std::string::npos && end > start ? what.substr(start + 1, end - start - 1)
                                                                           : std::string("?");
      error_ = fmt::format("{}: the number {} is out of range", lineAndColumn(text_, position >= number.size() ? position - number.size() : 0),
                           textExcerpt(number));
      return false;
    }
    const std::string marker = "parse error at ";
    if (auto at = what.find(marker); at != std::string::npos) what = what.substr(at + marker.size());
    error_ = "invalid JSON at " + textExcerpt(what);
    return false;
  }

  const std::string& error() const { return error_; }

  // What FlatJson::parse, parsePlain and parseBlock read through;
  // `room` is how many bytes of the same block follow the text, `quick`
  // whether simdjson is tried first.
  static FlatJson read(std::string_view text, std::size_t room, const std::string& fileName,
                       const FlatJson::Stream* stream, bool quick);

 private:
  struct Level {
    std::uint32_t node;     // the object or array
    std::uint32_t count;    // members or elements so far
    std::size_t members;    // an object's first entry in members_
    FlatJson::Span key;     // in an object: the key of the member being read
    std::unique_ptr<std::unordered_set<std::string_view>> keys;  // for objects of many members
  };

  // The block never grows past what was reserved (no string is longer
  // than its quoted text), so views of it taken while reading stay valid.
  FlatJson::Span keep(std::string_view s) {
    std::string& block = doc_.strings_;
    if (block.size() + s.size() > block.capacity()) throw std::logic_error("JSON text block overrun");
    const FlatJson::Span span{static_cast<std::uint32_t>(block.size()), static_cast<std::uint32_t>(s.size())};
    block.append(s);
    return span;
  }

  // Whether the object being read already holds a member `k`.
  bool hasKey(Level& level, std::string_view k) {
    constexpr std::uint32_t kScan = 16;  // up to this many members a scan is cheapest
    const auto members = std::span(members_).subspan(level.members);
    if (level.count < kScan)
      return std::any_of(members.begin(), members.end(),
                         [&](std::uint32_t m) { return doc_.view(doc_.nodes_[m].key) == k; });
    if (!level.keys) {
      level.keys = std::make_unique<std::unordered_set<std::string_view>>();
      for (std::uint32_t m : members) level.keys->insert(doc_.view(doc_.nodes_[m].key));
    }
    return level.keys->contains(k);
  }

  // Where the parser is, as a path of keys and indices ("objects/0/children").
  std::string place() const {
    std::string p;
    for (std::size_t i = 0; i + 1 < stack_.size(); ++i) {
      const Level& l = stack_[i];
      if (!p.empty()) p += '/';
      p += doc_.nodes_[l.node].type == FlatJson::Type::Object ? textExcerpt(doc_.view(l.key))
                                                              : std::to_string(l.count - 1);
    }
    return p.empty() ? std::string("at the top") : textExcerpt(p);
  }

  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  // A streamed list is handed over once this many of its nodes are held.
  static constexpr std::size_t kBatchNodes = 2048;

  // Hands the elements of the streamed list read so far to the stream and
  // drops them: the document shrinks back to where the list began.
  void hand() {
    if (batch_.empty()) return;
    stream_->take(batch_);
    batch_.clear();
    doc_.nodes_.resize(marks_.nodes);
    doc_.order_.resize(marks_.order);
    doc_.strings_.resize(marks_.strings);
  }

  FlatJson::Node& put(FlatJson::Type type) {
    if (streamed_ != kNone && stack_.back().node == streamed_) {
      // A new element of the streamed list: the ones before it are whole.
      if (doc_.nodes_.size() - marks_.nodes >= kBatchNodes) hand();
      batch_.push_back(FlatJson::Value(&doc_, static_cast<std::uint32_t>(doc_.nodes_.size())));
    }
    const auto index = static_cast<std::uint32_t>(doc_.nodes_.size());
    FlatJson::Node& n = doc_.nodes_.emplace_back();
    n.type = type;
    n.end = index + 1;
    if (!stack_.empty()) {
      Level& l = stack_.back();
      ++l.count;
      if (doc_.nodes_[l.node].type == FlatJson::Type::Object) {
        n.key = l.key;
        members_.push_back(index);
        if (l.keys) l.keys->insert(doc_.view(l.key));
      }
    }
    return n;
  }
  FlatJson::Node& leaf(FlatJson::Type type) { return put(type); }

  bool open(FlatJson::Type type) {
    if (stack_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
      error_ = fmt::format("{}: nested deeper than {} levels", place(), kMaxJsonDepth);
      return false;
    }
    put(type);
    const auto index = static_cast<std::uint32_t>(doc_.nodes_.size() - 1);
    // The list to stream: an array under the stream's key at the top.
    // (A second such key is refused as written twice before its value opens.)
    if (stream_ && type == FlatJson::Type::Array && stack_.size() == 1 &&
        doc_.nodes_[stack_[0].node].type == FlatJson::Type::Object && doc_.view(stack_[0].key) == stream_->key) {
      streamed_ = index;
      marks_ = {doc_.nodes_.size(), doc_.order_.size(), doc_.strings_.size()};
    }
    stack_.push_back({index, 0, members_.size(), {}, nullptr});
    return true;
  }
  bool close() {
    FlatJson::Node& n = doc_.nodes_[stack_.back().node];
    n.size = stack_.back().count;
    n.end = static_cast<std::uint32_t>(doc_.nodes_.size());
    stack_.pop_back();
    return true;
  }

  FlatJson& doc_;
  std::string_view text_;
  const FlatJson::Stream* stream_;
  std::uint32_t streamed_ = kNone;   // the list being streamed
  struct {
    std::size_t nodes = 0, order = 0, strings = 0;
  } marks_;                          // the document's sizes where it began
  std::vector<FlatJson::Value> batch_;  // its elements held, in order
  std::vector<Level> stack_;
  std::vector<std::uint32_t> members_;  // members of the objects being read
  std::string error_;
};

namespace {

// Hands `r` the events of a document simdjson has read and checked, in the
// order of its text, as nlohmann's parser would: the reader sees the same
// calls from either parser, so it builds the same document, streams the
// same batches and refuses with the same messages (a key written twice,
// nesting too deep). False once the reader refuses.
bool replay(simdjson::dom::element e, FlatJsonReader& r) {
  using T = simdjson::dom::element_type;
  switch (e.type()) {
    case T::OBJECT: {
      const simdjson::dom::object o = e.get_object().value_unsafe();
      if (!r.start_object(0)) return false;
      for (const simdjson::dom::key_value_pair m : o)
        if (!r.name(m.key) || !replay(m.value, r)) return false;
      return r.end_object();
    }
    case T::ARRAY: {
      const simdjson::dom::array a = e.get_array().value_unsafe();
      if (!r.start_array(0)) return false;
      for (const simdjson::dom::element v : a)
        if (!replay(v, r)) return false;
      return r.end_array();
    }
    case T::STRING: return r.text(e.get_string().value_unsafe());
    case T::INT64: return r.number_integer(e.get_int64().value_unsafe());
    case T::UINT64: return r.number_unsigned(e.get_uint64().value_unsafe());
    case T::DOUBLE: return r.real(e.get_double().value_unsafe());
    case T::BOOL: return r.boolean(e.get_bool().value_unsafe());
    case T::NULL_VALUE: return r.null();
  }
  return r.null();
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

FlatJson FlatJsonReader::read(std::string_view text, std::size_t room, const std::string& fileName,
                              const FlatJson::Stream* stream, bool quick) {
  try {
    FlatJson doc;
    // The quick reader first. Text it refuses, or cannot read for want of
    // memory, goes to nlohmann's parser, which says where the problem is
    // (or reads what only it takes: a whole number too large for 64 bits,
    // text after a NUL byte).
    if (quick) {
      // One parser a thread, kept from one read to the next: its buffers,
      // sized to the longest text it has read, are then not asked of the
      // system at every load, and made present page by page. A read while
      // the thread's parser is reading (a stream's callback that reads a
      // file) gets a parser of its own.
      thread_local simdjson::dom::parser kept;
      thread_local bool keptBusy = false;
      std::optional<simdjson::dom::parser> own;
      simdjson::dom::parser& parser = keptBusy ? own.emplace() : kept;
      struct Busy {
        bool& flag;
        const bool was;
        ~Busy() { flag = was; }
      } busy{keptBusy, keptBusy};
      keptBusy = true;
      simdjson::dom::element root;
      // nlohmann's parser skips a byte order mark; simdjson leaves that to
      // its caller. It reads a few bytes past the end of the text, unused:
      // text with that much room after it is read in place, other text
      // copied first.
      const std::string_view body = text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
      if (parser.parse(body.data(), body.size(), room < simdjson::SIMDJSON_PADDING).get(root) == simdjson::SUCCESS) {
        FlatJsonReader reader(doc, text, stream);
        if (!replay(root, reader)) throw LoadError(fmt::format("{}: {}", fileName, reader.error()));
        return doc;
      }
    }
    FlatJsonReader reader(doc, text, stream);
    if (!Json::sax_parse(text, &reader)) {
      if (reader.error().empty()) throw LoadError(fmt::format("{}: invalid JSON", fileName));
      throw LoadError(fmt::format("{}: {}", fileName, reader.error()));
    }
    return doc;
  } catch (const LoadError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw LoadError(fmt::format("{}: not enough memory to read the file", fileName));
  } catch (const std::exception& e) {
    throw LoadError(fmt::format("{}: cannot read the JSON ({})", fileName, textExcerpt(e.what())));
  }
}

FlatJson FlatJson::parse(std::string_view text, const std::string& fileName, const Stream* stream) {
  return FlatJsonReader::read(text, 0, fileName, stream, true);
}

FlatJson FlatJson::parsePlain(std::string_view text, const std::string& fileName, const Stream* stream) {
  return FlatJsonReader::read(text, 0, fileName, stream, false);
}

FlatJson FlatJson::parseBlock(std::string_view text, std::size_t room, const std::string& fileName,
                              const Stream* stream) {
  return FlatJsonReader::read(text, room, fileName, stream, true);
}

FlatJson::Value FlatJson::Value::member(std::string_view key, bool& found) const {
  const Node& n = node();
  const auto first = doc_->order_.begin() + n.first;
  const auto last = first + n.size;
  const auto it = std::lower_bound(first, last, key,
                                   [&](std::uint32_t m, std::string_view k) { return doc_->view(doc_->nodes_[m].key) < k; });
  found = it != last && doc_->view(doc_->nodes_[*it].key) == key;
  return found ? Value(doc_, *it) : *this;
}

FlatJson::Value FlatJson::copy(const Value& v) {
  const FlatJson& from = *v.doc_;
  if (&from == this) throw std::logic_error("a JSON value copied into its own document");
  const std::uint32_t first = v.index_;
  const std::uint32_t last = from.nodes_[first].end;
  const auto base = static_cast<std::uint32_t>(nodes_.size());
  const auto text = [&](Span s) {
    const Span copied{static_cast<std::uint32_t>(strings_.size()), s.size};
    strings_.append(from.view(s));
    return copied;
  };
  // The subtree is one stretch of nodes: indices within it move by the
  // same amount.
  for (std::uint32_t i = first; i < last; ++i) {
    Node n = from.nodes_[i];
    n.end = n.end - first + base;
    n.key = i == first ? Span{} : text(n.key);
    if (n.type == Type::String) n.value.text = text(n.value.text);
    if (n.type == Type::Object) {
      const auto at = static_cast<std::uint32_t>(order_.size());
      for (std::uint32_t k = 0; k < n.size; ++k) order_.push_back(from.order_[n.first + k] - first + base);
      n.first = at;
    }
    nodes_.push_back(n);
  }
  return Value(this, base);
}

void FlatJson::clear() {
  nodes_.clear();
  order_.clear();
  strings_.clear();
}

nlohmann::json FlatJson::Value::toJson() const {
  const Node& n = node();
  switch (n.type) {
    case Type::Null: return Json(nullptr);
    case Type::Boolean: return Json(n.boolean);
    case Type::Integer: return Json(n.value.integer);
    case Type::Unsigned: return Json(n.value.whole);
    case Type::Float: return Json(n.value.real);
    case Type::String: return Json(std::string(doc_->view(n.value.text)));
    case Type::Array: {
      Json out = Json::array();
      out.get_ref<Json::array_t&>().reserve(n.size);
      forEachElement([&](const Value& v) { out.push_back(v.toJson()); });
      return out;
    }
    case Type::Object: {
      Json out = Json::object();
      auto& members = out.get_ref<Json::object_t&>();
      forEachMember([&](std::string_view k, const Value& v) { members.emplace_hint(members.end(), k, v.toJson()); });
      return out;
    }
  }
  return Json(nullptr);
}

}  // namespace platform
