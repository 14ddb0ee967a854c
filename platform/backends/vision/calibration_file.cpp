/*
 * Turns the text of a camera calibration file into checked Intrinsics. The first characters that
 * are not blank pick one of three readers, for YAML, XML or JSON, and each fills the same kind of
 * map, from a field's name to its values still held as text. Only then does parseCalibration turn
 * the texts into numbers, so ranges and shapes are checked in one place whatever the form. What a
 * reader or a check refuses goes through Problem, which throws std::runtime_error with the file's
 * name and, where known, the line.
 */
#include "platform/backends/vision/calibration_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/backends/vision/picture_file.hpp"
#include "platform/core/content.hpp"
#include "platform/core/file_read.hpp"

namespace platform::vision {

namespace {

// One field of the file as written, before its values are checked.
struct Field {
  int line = 0;  // 0: not known (JSON)
  // With neither this nor nested set, the field is a single value held in scalar. A field written
  // without a value still gets an entry, so it is reported as wrong and not as missing.
  bool matrix = false;
  bool nested = false;      // a mapping or list that is not a matrix
  std::string scalar;       // as written, quotes kept
  // Left empty when the matrix does not give them; wholeNumber then refuses the empty text.
  std::string rows, cols;   // of a matrix
  std::vector<std::string> data;
};

// The fields the readers keep; others are passed over unread. Of these only
// distortion_coefficients may be missing.
const char* const kWanted[] = {"image_width", "image_height", "camera_matrix", "distortion_coefficients"};

// The key is a string_view, so the comparison is by characters and not by pointer.
bool wanted(std::string_view key) {
  return std::find(std::begin(kWanted), std::end(kWanted), key) != std::end(kWanted);
}

// Throws on each call and never returns, so a check needs no return after it. Holds a reference to
// the name, which must outlive it.
class Problem {
 public:
  explicit Problem(const std::string& name) : name_(name) {}
  [[noreturn]] void operator()(int line, const std::string& what) const {
    if (line > 0) throw std::runtime_error(fmt::format("{}:{}: {}", name_, line, what));
    throw std::runtime_error(fmt::format("{}: {}", name_, what));
  }

 private:
  const std::string& name_;
};

std::string_view trim(std::string_view s) {
  const auto a = s.find_first_not_of(" \t\r");
  // A text of blanks alone gives an empty view; past this point a character to keep exists, so the
  // search from the back cannot fail.
  if (a == std::string_view::npos) return {};
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Plain ASCII ranges, so the answer does not depend on the locale and bytes above 127 are simply
// refused. XmlReader also calls it with one character at a time to find where a name ends.
bool isKey(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Values of a list "a, b, c" or "a b c" (the brackets already taken off).
void splitValues(std::string_view text, std::vector<std::string>& out) {
  // Appends to `out`, so a list spread over several lines is gathered by one call per line. Commas
  // count as blanks: "1., 0., 320." gives three values, and so does "1. 0. 320.". Whether the
  // number of values is right is left to matrixValues.
  std::size_t at = 0;
  while (at < text.size()) {
    const auto start = text.find_first_not_of(" \t\r\n,", at);
    if (start == std::string_view::npos) break;
    auto end = text.find_first_of(" \t\r\n,", start);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(start, end - start));
    at = end;
  }
}

// ---------------------------------------------------------------- YAML

// The YAML OpenCV writes: "key: value" at the left edge, a matrix as
// "key: !!opencv-matrix" with rows, cols, dt and data indented below it.
std::map<std::string, Field> readYaml(std::string_view text, const Problem& fail) {
  std::map<std::string, Field> out;
  Field* current = nullptr;  // the field indented lines belong to; null: one that is not wanted
  bool inField = false;
  bool inData = false;       // inside a matrix's "data: [" until its "]"
  int skipDepth = 0;         // brackets open in a value that is not wanted
  int number = 0;
  for (std::size_t at = 0; at <= text.size();) {
    auto end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    // The header is no field: '%' cannot stand in a key, so the check below would refuse it.
    if (number == 1 && line.substr(0, 5) == "%YAML") continue;
    // A '#' starts a comment only at the line's start or after a blank; in "a#b" it belongs to the
    // value.
    if (const auto hash = line.find('#'); hash != std::string_view::npos &&
                                          (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t'))
      line = line.substr(0, hash);
    if (trim(line).empty()) {
      if (end == text.size()) break;
      continue;
    }
    // Comes after comments and blank lines are gone, so a tab inside those does no harm.
    if (line.find('\t') != std::string_view::npos) fail(number, "a tab: YAML indents with spaces");
    const std::size_t indent = line.find_first_not_of(' ');
    const std::string_view body = trim(line);
    // An open data list is looked at before the indent, because its lines may start anywhere, even
    // at the left edge. `current` is not null here: inData is set only below a wanted matrix.
    if (inData) {
      const auto close = body.find(']');
      if (body.find('[') != std::string_view::npos) fail(number, "a list inside the data list");
      // Without a ']' `close` is npos and the whole line is taken; with one, just the part before
      // it.
      splitValues(body.substr(0, close), current->data);
      if (close != std::string_view::npos) {
        if (!trim(body.substr(close + 1)).empty()) fail(number, "text after the data list's ']'");
        inData = false;
      }
      continue;
    }
    // Still inside brackets opened on an earlier line. After "key: [1, [2," the depth is 2, and a
    // line "3]]" brings it back to 0, so the next line is read as a field again.
    if (skipDepth > 0) {
      for (char c : body) skipDepth += c == '[' || c == '{' ? 1 : c == ']' || c == '}' ? -1 : 0;
      if (skipDepth < 0) fail(number, "a ']' or '}' that closes nothing");
      continue;
    }
    if (indent == 0) {
      // Marks of a document's start and end, which hold no field.
      if (body == "---" || body == "...") continue;
      const auto colon = body.find(':');
      if (colon == std::string_view::npos || !isKey(body.substr(0, colon)))
        fail(number, fmt::format("expected 'key: value', found '{}'", textExcerpt(body)));
      const std::string key(body.substr(0, colon));
      const std::string_view rest = trim(body.substr(colon + 1));
      inField = true;
      // Cleared before the key is judged, so that lines indented below a field that is not wanted
      // do not land in the field before it.
      current = nullptr;
      if (!wanted(key)) {
        for (char c : rest) skipDepth += c == '[' || c == '{' ? 1 : c == ']' || c == '}' ? -1 : 0;
        if (skipDepth < 0) fail(number, "a ']' or '}' that closes nothing");
        continue;
      }
      // Asked before out[key], which would itself create the entry.
      if (out.count(key)) fail(number, key + " is given twice");
      // The pointer stays good while further fields are added, since a std::map does not move its
      // entries.
      current = &out[key];
      current->line = number;
      // Only this exact tag makes a matrix. An empty value, a list, a mapping or another tag is
      // marked nested, and parseCalibration refuses it later with this line's number.
      if (rest == "!!opencv-matrix") current->matrix = true;
      else if (rest.empty() || rest.front() == '[' || rest.front() == '{' || rest.front() == '!') current->nested = true;
      else current->scalar = std::string(rest);
      if (current->nested)
        for (char c : rest) skipDepth += c == '[' || c == '{' ? 1 : c == ']' || c == '}' ? -1 : 0;
      if (skipDepth < 0) fail(number, "a ']' or '}' that closes nothing");
      continue;
    }
    if (!inField) fail(number, "an indented line before the first field");
    if (!current || !current->matrix) continue;  // below a field that is not wanted, or not a matrix
    const auto colon = body.find(':');
    // A line without a colon becomes `sub` as a whole, so the message below can quote it.
    const std::string_view sub = colon == std::string_view::npos ? body : body.substr(0, colon);
    const std::string_view rest = colon == std::string_view::npos ? std::string_view() : trim(body.substr(colon + 1));
    if (sub == "rows") current->rows = std::string(rest);
    else if (sub == "cols") current->cols = std::string(rest);
    else if (sub == "dt") continue;
    else if (sub == "data") {
      if (rest.empty() || rest.front() != '[') fail(number, "a matrix's data must be a list in [ ]");
      // The list may end on this line or run on: "[ 1., 0.," leaves inData set, and the lines that
      // follow add to the same data until the ']'.
      const std::string_view inner = rest.substr(1);
      const auto close = inner.find(']');
      if (inner.find('[') != std::string_view::npos) fail(number, "a list inside the data list");
      splitValues(inner.substr(0, close), current->data);
      if (close == std::string_view::npos) inData = true;
      else if (!trim(inner.substr(close + 1)).empty()) fail(number, "text after the data list's ']'");
    } else {
      fail(number, fmt::format("a matrix holds rows, cols, dt and data, not '{}'", textExcerpt(sub)));
    }
    if (end == text.size()) break;
  }
  // The text may end in the middle of a list; a matrix cut short there is reported here and not as
  // a wrong count.
  if (inData) fail(number, "the data list has no closing ']'");
  if (skipDepth > 0) fail(number, "a list or mapping is not closed");
  return out;
}

// ---------------------------------------------------------------- XML

// The XML OpenCV writes: <opencv_storage> holding <key>value</key>, a matrix
// as <key type_id="opencv-matrix"> with <rows>, <cols>, <dt> and <data>.
class XmlReader {
 public:
  XmlReader(std::string_view text, const Problem& fail) : text_(text), fail_(fail) {}

  // Walks the text once with at_ as the cursor. Each helper leaves at_ just behind what it
  // accepted, so the next step starts there.
  std::map<std::string, Field> read() {
    std::map<std::string, Field> out;
    skipSpace();
    if (text_.substr(at_, 5) == "<?xml") skipPast("?>");
    skipSpace();
    expect("<opencv_storage>");
    for (;;) {
      skipSpace();
      // The end tag is looked for before openTag, which refuses a "</".
      if (constexpr std::string_view end = "</opencv_storage>"; text_.substr(at_, end.size()) == end) {
        at_ += end.size();
        skipSpace();
        if (at_ != text_.size()) fail("text after </opencv_storage>");
        return out;
      }
      // Kept so that the field's line is that of its start tag, however far the cursor moves on.
      const std::size_t start = at_;
      bool empty = false;
      std::string type;
      const std::string key = openTag(empty, type);
      if (!wanted(key)) {
        if (!empty) skipElement(key);
        continue;
      }
      // Lines are counted only for the few fields read, so that a file of
      // many others costs no more than reading it once.
      if (out.count(key)) fail(key + " is given twice");
      Field& f = out[key];
      f.line = lineAt(start);
      // An element such as <image_width/> has no end tag to look for. Its empty text is refused
      // later as a value.
      if (empty) {
        f.scalar = "";
        continue;
      }
      if (type == "opencv-matrix") {
        f.matrix = true;
        for (;;) {
          skipSpace();
          // The matrix ends at its own end tag; until then each child must be a plain value,
          // because textUntilClose refuses one that holds further elements.
          if (closes(key)) break;
          bool childEmpty = false;
          std::string childType;
          const std::string child = openTag(childEmpty, childType);
          const std::string value = childEmpty ? std::string() : textUntilClose(child);
          if (child == "rows") f.rows = value;
          else if (child == "cols") f.cols = value;
          else if (child == "data") splitValues(value, f.data);
          else if (child != "dt") fail(fmt::format("a matrix holds rows, cols, dt and data, not <{}>", child));
        }
        continue;
      }
      // The text up to the next '<' is the value if that '<' starts this field's end tag:
      // "<image_width> 640 </image_width>" gives "640". Otherwise something lies inside, and the
      // field is marked nested and passed over.
      const std::size_t value = at_;
      const auto next = text_.find('<', at_);
      if (next == std::string_view::npos) fail("the file ends inside <" + key + ">");
      at_ = next;
      if (closes(key)) {
        f.scalar = std::string(trim(text_.substr(value, next - value)));
      } else {
        f.nested = true;
        skipElement(key);
      }
    }
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { fail_(lineAt(at_), what); }
  // Counts line ends from the start of the text, so the first line is 1 and each call costs time
  // in proportion to the position.
  int lineAt(std::size_t at) const {
    return 1 + int(std::count(text_.begin(), text_.begin() + std::ptrdiff_t(at), '\n'));
  }
  void skipSpace() {
    for (;;) {
      while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
        ++at_;
      // A comment may be followed by more blanks or another comment, hence the outer loop.
      if (text_.substr(at_, 4) != "<!--") return;
      skipPast("-->");
    }
  }
  void skipPast(std::string_view end) {
    const auto p = text_.find(end, at_);
    if (p == std::string_view::npos) fail(fmt::format("no closing '{}'", end));
    at_ = p + end.size();
  }
  void expect(std::string_view s) {
    if (text_.substr(at_, s.size()) != s) fail(fmt::format("expected {}", s));
    at_ += s.size();
  }
  // "<name attr="v" ...>" or "<name .../>": the name; `type` gets type_id.
  std::string openTag(bool& empty, std::string& type) {
    // Callers pass `empty` as false and `type` as an empty string: both are written only when "/>"
    // or a type_id is met.
    if (at_ >= text_.size() || text_[at_] != '<' || text_.substr(at_, 2) == "</")
      fail("expected an element such as <camera_matrix>");
    ++at_;
    const std::size_t start = at_;
    while (at_ < text_.size() && isKey(text_.substr(at_, 1))) ++at_;
    const std::string name(text_.substr(start, at_ - start));
    if (name.empty()) fail("an element with no name");
    // Each round takes one attribute or ends the tag. An attribute needs its '=' and double quote
    // right behind the name, else it is refused, so each round moves forward or throws.
    for (;;) {
      skipSpace();
      if (text_.substr(at_, 2) == "/>") {
        at_ += 2;
        empty = true;
        return name;
      }
      if (at_ < text_.size() && text_[at_] == '>') {
        ++at_;
        return name;
      }
      const std::size_t a = at_;
      while (at_ < text_.size() && isKey(text_.substr(at_, 1))) ++at_;
      const std::string_view attr = text_.substr(a, at_ - a);
      if (attr.empty() || text_.substr(at_, 2) != "=\"") fail("<" + name + ">: expected attribute=\"value\"");
      at_ += 2;
      const auto q = text_.find('"', at_);
      if (q == std::string_view::npos) fail("<" + name + ">: an attribute's value is not closed");
      if (attr == "type_id") type = std::string(text_.substr(at_, q - at_));
      at_ = q + 1;
    }
  }
  // Moves the cursor only when the end tag is there, so callers can use it as a test and try
  // something else after a false.
  bool closes(const std::string& name) {
    const std::string tag = "</" + name + ">";
    if (text_.substr(at_, tag.size()) != tag) return false;
    at_ += tag.size();
    return true;
  }
  std::string textUntilClose(const std::string& name) {
    const auto next = text_.find('<', at_);
    if (next == std::string_view::npos) fail("the file ends inside <" + name + ">");
    const std::string value(trim(text_.substr(at_, next - at_)));
    at_ = next;
    if (!closes(name)) fail("<" + name + "> holds more than a value");
    return value;
  }
  // Past the end of an element whose start tag was read, nested ones counted
  // (not followed one by one, so any depth costs no stack).
  void skipElement(const std::string& name) {
    // Starts at 1 for the tag already read. For "<b><c/></b></a>" after <a>, the depth goes 2, 2,
    // 1, 0. Only the count matters; the names of end tags are not compared.
    long depth = 1;
    while (depth > 0) {
      const auto p = text_.find('<', at_);
      if (p == std::string_view::npos) fail("<" + name + "> is not closed");
      at_ = p;
      // A comment may hold '<' or '>' of its own, which must not count as tags.
      if (text_.substr(at_, 4) == "<!--") {
        skipPast("-->");
        continue;
      }
      const auto gt = text_.find('>', at_);
      if (gt == std::string_view::npos) fail("a tag is not closed");
      // Both positions lie inside the text: a '>' was found behind the '<' at at_.
      const bool closing = text_[at_ + 1] == '/', selfClosing = text_[gt - 1] == '/';
      at_ = gt + 1;
      if (closing) --depth;
      else if (!selfClosing) ++depth;
    }
  }

  // A view and a reference: the text and the Problem must outlive the reader.
  std::string_view text_;
  const Problem& fail_;
  // Never beyond the text's end, which substr needs so as not to throw.
  std::size_t at_ = 0;
};

// ---------------------------------------------------------------- JSON

std::map<std::string, Field> readJson(std::string_view text, const std::string& name, const Problem& fail) {
  const nlohmann::json j = parseJsonText(text, name);
  if (!j.is_object()) fail(0, "a JSON calibration file holds one object");
  std::map<std::string, Field> out;
  // Written back as text so that JSON passes the same number checks as the other forms. The quotes
  // matter: "640" given as a string keeps them and is refused, while the number 640 passes.
  const auto textOf = [](const nlohmann::json& v) { return v.dump(); };  // a text keeps its quotes
  for (const char* key : kWanted) {
    const auto it = j.find(key);
    if (it == j.end()) continue;
    Field& f = out[key];
    if (it->is_object()) {
      const auto type = it->find("type_id");
      // An object without this type_id is not taken for a matrix, even if it has rows, cols and
      // data.
      if (type == it->end() || *type != "opencv-matrix") {
        f.nested = true;
        continue;
      }
      f.matrix = true;
      if (it->contains("rows")) f.rows = textOf((*it)["rows"]);
      if (it->contains("cols")) f.cols = textOf((*it)["cols"]);
      if (const auto d = it->find("data"); d != it->end()) {
        if (!d->is_array()) fail(0, std::string(key) + ": a matrix's data must be a list");
        for (const auto& v : *d) f.data.push_back(textOf(v));
      }
    } else if (it->is_array()) {
      f.nested = true;
    } else {
      f.scalar = textOf(*it);
    }
  }
  return out;
}

// ---------------------------------------------------------------- values

double finiteNumber(const std::string& text, const Problem& fail, int line, const std::string& what) {
  // from_chars ignores the locale, so the decimal sign is a point everywhere.
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  // The whole text must be used up, so "1.5px" fails, and a number too large for a double fails
  // through ec. The isfinite check is still needed, because from_chars accepts "nan" and "inf".
  if (ec != std::errc() || p != end || !std::isfinite(v))
    fail(line, fmt::format("{}: '{}' is not a finite number", what, textExcerpt(text)));
  return v;
}

long wholeNumber(const std::string& text, long low, long high, const Problem& fail, int line,
                 const std::string& what) {
  long v = 0;
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  // Reading stops at the first character that is no digit, so "640.0" leaves ".0" over and is
  // refused rather than rounded.
  if (text.empty() || ec != std::errc() || p != end || v < low || v > high)
    fail(line, fmt::format("{}: '{}' is not a whole number from {} to {}", what, textExcerpt(text), low, high));
  return v;
}

// Returns the values row by row, after checking that their count is rows times cols.
std::vector<double> matrixValues(const Field& f, const std::string& key, const Problem& fail) {
  if (!f.matrix) fail(f.line, key + " must be a matrix (!!opencv-matrix with rows, cols, dt and data)");
  // 14 is enough for the longest list of distortion coefficients, and the bound keeps rows * cols
  // at 196 or less, so the product cannot overflow.
  const long rows = wholeNumber(f.rows, 1, 14, fail, f.line, key + " rows");
  const long cols = wholeNumber(f.cols, 1, 14, fail, f.line, key + " cols");
  if (long(f.data.size()) != rows * cols)
    fail(f.line, fmt::format("{}: {}x{} needs {} values, the data holds {}", key, rows, cols, rows * cols,
                             f.data.size()));
  std::vector<double> v;
  for (const auto& d : f.data) v.push_back(finiteNumber(d, fail, f.line, key));
  if (key == "camera_matrix" && (rows != 3 || cols != 3))
    fail(f.line, fmt::format("camera_matrix must be 3x3, not {}x{}", rows, cols));
  if (key == "distortion_coefficients" && rows != 1 && cols != 1)
    fail(f.line, fmt::format("distortion_coefficients must be one row or one column, not {}x{}", rows, cols));
  return v;
}

}  // namespace

Intrinsics parseCalibration(std::string_view text, const std::string& name) {
  const Problem fail(name);
  std::size_t first = 0;
  // The blanks are skipped only to choose the reader, which gets the text from its start so that
  // line numbers stay right.
  while (first < text.size() && (text[first] == ' ' || text[first] == '\n' || text[first] == '\r' ||
                                 text[first] == '\t'))
    ++first;
  std::map<std::string, Field> fields;
  if (text.substr(first, 5) == "%YAML") fields = readYaml(text, fail);
  else if (text.substr(first, 1) == "<") fields = XmlReader(text, fail).read();
  else if (text.substr(first, 1) == "{") fields = readJson(text, name, fail);
  else fail(0, "not a calibration file: expected YAML (%YAML:1.0), XML (<?xml) or JSON ({) as OpenCV writes them");

  // After this the three required fields exist, so the fields[...] lookups below find them and do
  // not create empty ones.
  for (const char* key : kWanted)
    if (!fields.count(key) && std::string_view(key) != "distortion_coefficients") fail(0, std::string(key) + " is missing");
  const auto scalarOf = [&](const char* key) {
    const Field& f = fields[key];
    if (f.matrix || f.nested) fail(f.line, std::string(key) + " must be a whole number");
    return wholeNumber(f.scalar, 1, kMaxPictureSide, fail, f.line, key);
  };
  Intrinsics k;
  // wholeNumber has held both to 1..kMaxPictureSide, so the casts to int lose nothing and neither
  // side is 0.
  k.size = cv::Size(int(scalarOf("image_width")), int(scalarOf("image_height")));
  const Field& mf = fields["camera_matrix"];
  const std::vector<double> m = matrixValues(mf, "camera_matrix", fail);
  // Reads nine values row by row; matrixValues has made sure there are exactly nine.
  k.matrix = cv::Matx33d(m.data());
  // The rows are fx, skew, cx, then 0, fy, cy, then 0, 0, 1.
  const double fx = m[0], fy = m[4], cx = m[2], cy = m[5];
  const double longer = std::max(k.size.width, k.size.height);
  // From a field of view of almost 180 degrees to one of a twentieth of a degree.
  const auto focalOk = [&](double f) { return f >= 0.01 * longer && f <= 1000 * longer; };
  // The limits grow with the picture: for 1280x720 a focal length must lie from 12.8 to 1280000
  // pixels. This also refuses zero and negative ones.
  if (!focalOk(fx) || !focalOk(fy))
    fail(mf.line, fmt::format("camera_matrix: focal lengths {} and {} pixels: each must be {} to {} for {}x{} "
                              "pictures",
                              fx, fy, 0.01 * longer, 1000 * longer, k.size.width, k.size.height));
  // The picture's edges count as inside.
  if (cx < 0 || cx > k.size.width || cy < 0 || cy > k.size.height)
    fail(mf.line, fmt::format("camera_matrix: the centre ({}, {}) lies outside the {}x{} picture", cx, cy,
                              k.size.width, k.size.height));
  if (m[3] != 0 || m[6] != 0 || m[7] != 0 || m[8] != 1)
    fail(mf.line, "camera_matrix: the second row starts with 0 and the last row is 0 0 1");
  if (std::abs(m[1]) > 1000 * longer) fail(mf.line, fmt::format("camera_matrix: a skew of {} is absurd", m[1]));
  // Without this field the distortion stays empty, which Intrinsics takes as none.
  if (fields.count("distortion_coefficients")) {
    const Field& df = fields["distortion_coefficients"];
    k.distortion = matrixValues(df, "distortion_coefficients", fail);
    // The lengths OpenCV's distortion models come in; another count would have no meaning to its
    // functions.
    const std::size_t n = k.distortion.size();
    if (n != 4 && n != 5 && n != 8 && n != 12 && n != 14)
      fail(df.line, fmt::format("distortion_coefficients must hold 4, 5, 8, 12 or 14 values, not {}", n));
    for (double v : k.distortion)
      if (std::abs(v) > 1e4) fail(df.line, fmt::format("distortion_coefficients: {} is out of range (at most 1e4 either way)", v));
  }
  return k;
}

Intrinsics readCalibrationFile(const std::filesystem::path& file) {
  return parseCalibration(readWholeFile(file, kMaxCalibrationFileBytes), file.string());
}

}  // namespace platform::vision
