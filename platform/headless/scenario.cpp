/*
 * Turns script text into compact encoded commands and plays them on an engine. Each line is split
 * into words, matched to a row of the command table, checked and written as bytes; the decoding
 * side walks the same row, so both must agree on the layout. A script parsed from text or a stream
 * keeps its bytes. A loaded file is checked once, keeping its texts alone, then parsed again in
 * parts as it plays, which relies on each text getting the same number in both passes. Malformed
 * lines throw ScenarioError, and trouble while playing throws ScenarioFailure.
 */
#include "platform/headless/scenario.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "platform/headless/scenario_table.hpp"
#include "platform/runtime/tracker.hpp"

namespace platform {

// The words of one line: views into the line, or, for words with quotes,
// into texts kept here (reused from line to line).
class Scenario::LineWords {
 public:
  // Splits `line`: blanks separate words, double quotes keep blanks (and
  // '#') inside a word, '#' outside quotes starts a comment.
  std::size_t split(std::string_view line, bool& unterminated) {
    // The old views go first: the texts they may point to are overwritten below.
    words.clear();
    unterminated = false;
    // Without quotes the words are views straight into the line, valid as long as the caller
    // leaves it unchanged. "frames 3 # wait" gives "frames" and "3".
    if (line.find('"') == std::string_view::npos) {
      const std::size_t hash = line.find('#');
      if (hash != std::string_view::npos) line = line.substr(0, hash);
      const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
      std::size_t at = 0;
      while (true) {
        while (at < line.size() && blank(line[at])) ++at;
        if (at == line.size()) break;
        std::size_t end = at;
        while (end < line.size() && !blank(line[end])) ++end;
        words.push_back(line.substr(at, end - at));
        at = end;
      }
      return words.size();
    }
    std::size_t used = 0;
    // Null between words. This tells "no word yet" from "a word that is still empty".
    std::string* cur = nullptr;
    bool inQuote = false;
    auto start = [&] {
      // A new text is made just when this line has more words than any quoted line before it;
      // otherwise an old one is reused with its capacity.
      if (used == scratch_.size()) scratch_.emplace_back();
      cur = &scratch_[used++];
      cur->clear();
    };
    auto finish = [&] {
      // The view is taken once the word is complete, since appending can move a string's
      // characters.
      if (cur) words.emplace_back(*cur);
      cur = nullptr;
    };
    for (char ch : line) {
      // Quotes may open and close inside a word: ab"c d"e is the single word abc de. There is no
      // escape, so a word cannot contain a double quote.
      if (inQuote) {
        if (ch == '"') inQuote = false;
        else *cur += ch;
      } else if (ch == '"') {
        // The word starts at the quote itself, so "" counts as an empty argument instead of
        // vanishing.
        if (!cur) start();
        inQuote = true;
      } else if (ch == '#') {
        // A word directly before the '#' is still open here; the call after the loop stores it.
        break;
      } else if (ch == ' ' || ch == '\t' || ch == '\r') {
        finish();
      } else {
        if (!cur) start();
        *cur += ch;
      }
    }
    unterminated = inQuote;
    finish();
    return words.size();
  }
  std::vector<std::string_view> words;

 private:
  std::deque<std::string> scratch_;  // a deque: its texts stay put as it grows
};

namespace {

// TooLarge is kept apart from No so that the error can name the range instead of calling a
// well-formed number invalid.
enum class Fit { Yes, No, TooLarge };

// The whole word must be a number: "1.5x" is No. The form is tested before the range, so "1e999"
// is TooLarge but "1e999x" is No. from_chars also reads "inf" and "nan", which isfinite turns
// away.
Fit toFloat(std::string_view s, float& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  if (p != end || p == s.data()) return Fit::No;
  if (ec == std::errc::result_out_of_range) return Fit::TooLarge;
  return ec == std::errc() && std::isfinite(out) ? Fit::Yes : Fit::No;
}

// Accepts 0 to `max`. With the 'I' limit, "2147483648" is TooLarge, while a negative number is No
// whatever its size.
Fit toWhole(std::string_view s, std::int64_t max, std::int64_t& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  if (p != end || p == s.data()) return Fit::No;
  // On overflow from_chars leaves `out` untouched, so the sign has to come from the text.
  if (ec == std::errc::result_out_of_range) return s.front() == '-' ? Fit::No : Fit::TooLarge;
  if (ec != std::errc() || out < 0) return Fit::No;
  return out > max ? Fit::TooLarge : Fit::Yes;
}

// 'I' arguments are cast to int by the commands that take them, so the limit is enforced here, at
// parsing.
std::int64_t wholeMax(char kind) {
  return kind == 'I' ? std::numeric_limits<int>::max() : std::numeric_limits<std::int64_t>::max();
}

// The position in the list is what gets encoded and handed to the action, so the order of a list
// carries meaning. Gives -1 for an unknown word, and also for a letter that has no list.
int choiceOf(char kind, std::string_view w) {
  const auto& list = scenarioChoices(kind);
  const auto it = std::find(list.begin(), list.end(), w);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Wording for parseLine's "is not a valid" message. 'P' has no case because every text is accepted
// for it.
const char* kindName(char kind) {
  switch (kind) {
    case 'N':
    case 'I': return "whole number";
    case 'F': return "number";
    case 'B': return "flag (true or false)";
    case 'K': return "key name";
    case 'M': return "mouse button (left, right, middle)";
    case 'A': return "emitter state (playing, paused, stopped)";
    case 'S': return "device setting (targetFrameRate, sleepTimeout, orientation)";
    default: return "argument";
  }
}

// Rows by verb, in table order.
const std::unordered_map<std::string_view, std::vector<std::uint16_t>>& rowsByVerb() {
  // Built once, on the first call. Row numbers are held in 16 bits, which limits the table to
  // 65536 rows and a row number to 3 encoded bytes.
  static const auto byVerb = [] {
    std::unordered_map<std::string_view, std::vector<std::uint16_t>> m;
    const ScenarioTable& t = scenarioCommands();
    for (std::size_t i = 0; i < t.size(); ++i) m[t[i].verb].push_back(static_cast<std::uint16_t>(i));
    return m;
  }();
  return byVerb;
}

}  // namespace

// ---------------------------------------------------------------- storage

// Encodes one command at a time: the row number, the count of arguments
// when the row has optional ones, then each argument (whole numbers and
// text numbers as variable-length integers, numbers as 4 bytes, choices as
// 1 byte).
class Scenario::Writer {
 public:
  explicit Writer(Scenario& s) : s_(s) {}
  // Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC 0x02. A
  // 64-bit value needs at most 10 bytes, which the buffer size counts on.
  void whole(std::uint64_t v) {
    while (v >= 0x80) {
      buf_[n_++] = static_cast<std::uint8_t>(v | 0x80);
      v >>= 7;
    }
    buf_[n_++] = static_cast<std::uint8_t>(v);
  }
  void byte(int v) { buf_[n_++] = static_cast<std::uint8_t>(v); }
  void number(float f) {
    // The bytes are stored in the machine's own order, which is enough because Reader decodes them
    // in the same process.
    std::memcpy(buf_ + n_, &f, sizeof f);
    n_ += sizeof f;
  }
  // Nothing reaches the scenario before this call, so a line that throws halfway through its
  // arguments leaves no partial command in the blocks.
  void commit() {
    // A command is never split between blocks. With 1048570 of 1048576 bytes used, a 10-byte
    // command opens a new block and the last 6 bytes stay unused.
    if (s_.blocks_.empty() || kBlock - s_.blockUsed_.back() < n_) {
      s_.blocks_.push_back(std::make_unique<std::uint8_t[]>(kBlock));
      s_.blockUsed_.push_back(0);
    }
    std::memcpy(s_.blocks_.back().get() + s_.blockUsed_.back(), buf_, n_);
    s_.blockUsed_.back() += n_;
    n_ = 0;
  }

 private:
  Scenario& s_;
  // The longest command: a row number, a count and 8 arguments of 10 bytes.
  std::uint8_t buf_[3 + 1 + ScenarioArgs::kMax * 10] = {};
  std::size_t n_ = 0;
};

// Decodes in exactly the order Writer encoded. It has no end test: callers stop after count_
// commands and take each command's arguments as its table row describes them.
class Scenario::Reader {
 public:
  explicit Reader(const Scenario& s) : s_(s) {}
  std::uint64_t whole() {
    std::uint64_t v = 0;
    // Undoes Writer::whole: 0xAC 0x02 gives 44 + (2 << 7) = 300.
    for (int shift = 0;; shift += 7) {
      const std::uint8_t b = next();
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
  }
  int byte() { return next(); }
  float number() {
    std::uint8_t raw[4];
    for (std::uint8_t& b : raw) b = next();
    float f;
    std::memcpy(&f, raw, sizeof f);
    return f;
  }

 private:
  std::uint8_t next() {
    // Compares with the bytes used, not the block size, because the tail of a block may be unused.
    while (at_ == s_.blockUsed_[block_]) {
      ++block_;
      at_ = 0;
    }
    return s_.blocks_[block_][at_++];
  }
  const Scenario& s_;
  std::size_t block_ = 0, at_ = 0;
};

Scenario::Scenario() = default;
Scenario::~Scenario() = default;
// The keys of textIds_ are views into the strings of texts_. Moving the deque hands over its
// storage without moving the strings, so the views hold even for short texts stored inside the
// string object.
Scenario::Scenario(Scenario&&) noexcept = default;
Scenario& Scenario::operator=(Scenario&&) noexcept = default;

// Numbers count up from 0 in order of first appearance, and a repeated text gets its old number.
// Replaying a file depends on this order.
std::uint32_t Scenario::intern(std::string_view text) {
  if (auto it = textIds_.find(text); it != textIds_.end()) return it->second;
  const auto id = static_cast<std::uint32_t>(texts_.size());
  texts_.emplace_back(text);
  // The key must view the stored copy, not `text`, which usually points into a line buffer about
  // to be overwritten.
  textIds_.emplace(texts_.back(), id);
  return id;
}

std::size_t Scenario::commandBytes() const {
  std::size_t n = 0;
  for (std::size_t used : blockUsed_) n += used;
  return n;
}

std::string_view ScenarioArgs::text(std::size_t i) const { return scenario_->text(values_[i].text); }

// ---------------------------------------------------------------- parsing

void Scenario::parseLine(std::string_view line, int no, Writer& out, ScenarioParseState& state, LineWords& split) {
  bool unterminated = false;
  const std::size_t n = split.split(line, unterminated);
  const std::vector<std::string_view>& words = split.words;
  if (unterminated) throw ScenarioError(fmt::format("{}:{}: a quoted text is not closed", fileName_, no));
  // Blank and comment-only lines leave count_ unchanged, which is how parseLines recognises them.
  if (n == 0) return;
  const auto& byVerb = rowsByVerb();
  const auto rows = byVerb.find(words[0]);
  if (rows == byVerb.end())
    throw ScenarioError(fmt::format("{}:{}: unknown command '{}'", fileName_, no, words[0]));
  const ScenarioTable& table = scenarioCommands();
  std::string expected;
  // Rows sharing a verb are told apart by their second word alone. The first row that fits
  // decides: it encodes the line and returns, or throws.
  for (const std::uint16_t row : rows->second) {
    const ScenarioCommandDef& def = table[row];
    std::size_t first = 1;
    if (!def.sub.empty()) {
      // A verb given without its second word also lands here, so the final error can list what may
      // follow.
      if (n < 2 || words[1] != def.sub) {
        expected += fmt::format("{}{}", expected.empty() ? "" : ", ", def.sub);
        continue;
      }
      first = 2;
    }
    const std::size_t given = n - first;
    const std::size_t required = def.args.size(), all = required + def.optional.size();
    if (given < required || given > all) {
      throw ScenarioError(fmt::format("{}:{}: '{}{}' takes {} argument{}", fileName_, no, words[0],
                                      def.sub.empty() ? "" : fmt::format(" {}", def.sub),
                                      def.optional.empty() ? fmt::format("{}", required)
                                                           : fmt::format("{} to {}", required, all),
                                      all == 1 ? "" : "s"));
    }
    // The check sees the raw words before they are converted, so it must cope with words that are
    // not numbers. It may also leave notes in `state` for later lines, as `step` does for
    // `seconds`.
    const ScenarioWords argWords{words.data() + first, given};
    if (def.check)
      if (std::string problem = def.check(argWords, state); !problem.empty())
        throw ScenarioError(fmt::format("{}:{}: {}", fileName_, no, problem));
    out.whole(row);
    // The count is written just for rows where it can vary. heldCommands and runHeld make the same
    // test before reading it.
    if (!def.optional.empty()) out.byte(static_cast<int>(given));
    for (std::size_t i = 0; i < given; ++i) {
      // For `pose`, with "PFFF" and "FFF", argument 5 takes its letter from optional[1].
      const char kind = i < required ? def.args[i] : def.optional[i - required];
      const std::string_view w = argWords[i];
      Fit fit = Fit::Yes;
      switch (kind) {
        case 'N':
        case 'I': {
          std::int64_t v = 0;
          fit = toWhole(w, wholeMax(kind), v);
          if (fit == Fit::Yes) out.whole(static_cast<std::uint64_t>(v));
          break;
        }
        case 'F': {
          float f = 0.0f;
          fit = toFloat(w, f);
          if (fit == Fit::Yes) out.number(f);
          break;
        }
        case 'P': out.whole(intern(w)); break;
        // Letters not handled above name a list of choices, stored as a one-byte index.
        default: {
          const int c = choiceOf(kind, w);
          if (c < 0) fit = Fit::No;
          else out.byte(c);
        }
      }
      if (fit == Fit::No)
        throw ScenarioError(fmt::format("{}:{}: '{}' is not a valid {}", fileName_, no, w, kindName(kind)));
      // Choices never give TooLarge, so whatever is not 'F' here is a whole number with a
      // wholeMax.
      if (fit == Fit::TooLarge)
        throw ScenarioError(kind == 'F' ? fmt::format("{}:{}: '{}' is out of range for a number", fileName_, no, w)
                                        : fmt::format("{}:{}: '{}' is out of range for a whole number here (at most {})",
                                                      fileName_, no, w, wholeMax(kind)));
    }
    // Bytes and count grow together, once every argument has passed.
    out.commit();
    ++count_;
    return;
  }
  // Reached when each row of the verb wants a second word and none matched. A row without one
  // would have returned or thrown.
  throw ScenarioError(fmt::format("{}:{}: '{}' expects one of: {}", fileName_, no, words[0], expected));
}

// A stream of script lines, read on from part to part.
struct Scenario::LineSource {
  explicit LineSource(std::istream& from) : in(from) {}
  std::istream& in;
  int no = 0, lastLine = 0;
  // Lives as long as the source, so a `step` in one part still counts for a `seconds` in the next.
  ScenarioParseState state;
  LineWords words;
  std::string line;
};

// Drops the commands but keeps texts_ and textIds_, since text numbers must run on from part to
// part.
void Scenario::clearHeld() {
  blocks_.resize(std::min<std::size_t>(blocks_.size(), 1));  // the first block is kept for the next part
  blockUsed_.assign(blocks_.size(), 0);
  // Jumps are stored by command index within the part, so they go when the count restarts.
  lineJumps_.clear();
  count_ = 0;
}

bool Scenario::parseLines(LineSource& src, std::size_t untilBytes) {
  Writer out(*this);
  for (;;) {
    // Tested between lines, so a part can exceed the limit by part of one command. The largest
    // size_t means no limit and skips adding up the blocks for each line.
    if (untilBytes != std::numeric_limits<std::size_t>::max() && commandBytes() >= untilBytes) return true;
    if (!std::getline(src.in, src.line)) break;
    if (src.no == std::numeric_limits<int>::max())
      throw ScenarioError(fmt::format("{}:{}: the script has too many lines", fileName_, src.no));
    ++src.no;
    const std::size_t before = count_;
    parseLine(src.line, src.no, out, src.state, src.words);
    if (count_ != before) {
      // Remember the line wherever it is not the one after the last command's.
      if (src.no != src.lastLine + 1) lineJumps_.emplace_back(before, src.no);
      src.lastLine = src.no;
    }
  }
  // getline stops the same way at the end of input and on a read error; this tells them apart.
  if (src.in.bad()) throw ScenarioError(fmt::format("{}: cannot read the scenario", fileName_));
  return false;
}

// source_ stays empty, which tells play() and commands() that the commands are held in memory.
Scenario Scenario::parse(std::istream& in, const std::string& fileName) {
  Scenario s;
  s.fileName_ = fileName;
  LineSource src(in);
  s.parseLines(src, std::numeric_limits<std::size_t>::max());
  return s;
}

Scenario Scenario::parse(const std::string& text, const std::string& fileName) {
  std::istringstream in(text);
  return parse(in, fileName);
}

Scenario Scenario::load(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code form does not throw for a missing path, which is then reported by the open test
  // below. The folder test comes first because some platforms open a folder as a stream without
  // complaint.
  if (std::filesystem::is_directory(file, ec))
    throw ScenarioError(fmt::format("{}: a folder, not a scenario file", file.string()));
  std::ifstream in(file);
  if (!in) throw ScenarioError(fmt::format("{}: cannot open the scenario", file.string()));
  // The first pass: every line checked, a part at a time, only the texts kept.
  Scenario s;
  s.fileName_ = file.string();
  s.source_ = file;
  LineSource src(in);
  std::size_t total = 0;
  for (bool more = true; more;) {
    // Each turn discards the previous part, already counted in `total`.
    s.clearHeld();
    more = s.parseLines(src, kPartBytes);
    total += s.count_;
  }
  s.clearHeld();
  // clearHeld keeps one block for reuse; none is needed any more, so that goes too.
  s.blocks_.clear();
  s.blockUsed_.clear();
  // size() now reports the whole file although no commands are held. The decoding methods must
  // therefore run on the parts from replay, never on this object.
  s.count_ = total;
  return s;
}

// `each` must finish with a part before returning, because the next turn clears its commands. It
// also gets the last part, which may be empty.
template <class Each>
void Scenario::replay(Scenario& part, Each each) const {
  std::ifstream in(source_);
  if (!in) throw ScenarioFailure(fmt::format("{}: cannot open the scenario again to play it", fileName_));
  part.fileName_ = fileName_;
  LineSource src(in);
  for (bool more = true; more;) {
    part.clearHeld();
    // The text passed its checks at load, so an error now is a failure of the run. Earlier parts
    // have already been handed to `each`.
    try {
      more = part.parseLines(src, kPartBytes);
    } catch (const ScenarioError& e) {
      throw ScenarioFailure(fmt::format("{} (the file changed after it was checked)", e.what()));
    }
    // The same file gives the same texts in the same order, so their
    // numbers are the first pass's.
    if (part.textCount() > textCount())
      throw ScenarioFailure(fmt::format("{}:{}: the file changed after it was checked", fileName_, src.no));
    each(part);
  }
}

void Scenario::heldCommands(std::vector<ScenarioCommand>& out, int& line) const {
  const ScenarioTable& table = scenarioCommands();
  Reader r(*this);
  std::size_t jump = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    line = jump < lineJumps_.size() && lineJumps_[jump].first == i ? lineJumps_[jump++].second : line + 1;
    const ScenarioCommandDef& def = table[r.whole()];
    ScenarioCommand c;
    c.line = line;
    c.words.emplace_back(def.verb);
    if (!def.sub.empty()) c.words.emplace_back(def.sub);
    const std::size_t given = def.optional.empty() ? def.args.size() : static_cast<std::size_t>(r.byte());
    for (std::size_t a = 0; a < given; ++a) {
      const char kind = a < def.args.size() ? def.args[a] : def.optional[a - def.args.size()];
      switch (kind) {
        case 'N':
        case 'I': c.words.push_back(fmt::format("{}", r.whole())); break;
        case 'F': c.words.push_back(fmt::format("{}", r.number())); break;
        case 'P': c.words.emplace_back(text(static_cast<std::uint32_t>(r.whole()))); break;
        default: c.words.emplace_back(scenarioChoices(kind)[static_cast<std::size_t>(r.byte())]);
      }
    }
    out.push_back(std::move(c));
  }
}

std::vector<ScenarioCommand> Scenario::commands() const {
  std::vector<ScenarioCommand> out;
  int line = 0;
  if (source_.empty()) {
    heldCommands(out, line);
  } else {
    Scenario part;
    // out and line are captured by reference, so every part appends and the numbering runs on.
    replay(part, [&](const Scenario& p) { p.heldCommands(out, line); });
  }
  return out;
}

// ---------------------------------------------------------------- playing

void ScenarioPlay::fail(const std::string& what) const {
  // The line is the one runHeld set just before calling the action.
  throw ScenarioFailure(fmt::format("{}:{}: {}", scenario.fileName(), line, what));
}

SceneObject& ScenarioPlay::object(std::string_view path) const {
  SceneObject* o = engine.find(path);
  if (!o) fail(fmt::format("no object '{}' in scene '{}'", path, engine.sceneName()));
  return *o;
}

// Remembers the anchor per text number. This works across the parts of a loaded file because equal
// texts keep their number.
PageAnchor& ScenarioPlay::anchor(const ScenarioArgs& args, std::size_t i) {
  CachedPage& c = pages_[args.textId(i)];
  const std::uint64_t version = engine.index().pagesVersion();
  // The version is compared first, so the remembered anchor is looked into just while the page
  // index is unchanged.
  if (c.version != version || !c.anchor || c.anchor->page != args.text(i)) {
    c.anchor = findPageAnchor(engine, args.text(i));
    // Read after the search instead of reusing `version`, so the entry is stamped with the state
    // the search left behind.
    c.version = engine.index().pagesVersion();
  }
  if (!c.anchor) fail(fmt::format("no page '{}' in scene '{}'", args.text(i), engine.sceneName()));
  return *c.anchor;
}

ScriptedTracker& ScenarioPlay::scripted() const {
  auto* t = dynamic_cast<ScriptedTracker*>(&engine.tracker());
  if (!t) fail("page commands need the scripted tracker");
  return *t;
}

void Scenario::runHeld(ScenarioPlay& p, ScenarioArgs& args, int& line) const {
  const ScenarioTable& table = scenarioCommands();
  Reader r(*this);
  // Text numbers are looked up in the scenario that holds the commands; for a loaded file that is
  // the current part.
  args.scenario_ = this;
  std::size_t jump = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    line = jump < lineJumps_.size() && lineJumps_[jump].first == i ? lineJumps_[jump++].second : line + 1;
    const ScenarioCommandDef& def = table[r.whole()];
    // The same `args` serves every command, and entries past count_ keep values of earlier ones,
    // so an action must go by the count.
    args.count_ = def.optional.empty() ? def.args.size() : static_cast<std::size_t>(r.byte());
    for (std::size_t a = 0; a < args.count_; ++a) {
      const char kind = a < def.args.size() ? def.args[a] : def.optional[a - def.args.size()];
      ScenarioArgs::Value& v = args.values_[a];
      // The letter decides which member is filled, so an action must read each argument as its row
      // declares it.
      switch (kind) {
        case 'N':
        case 'I': v.whole = static_cast<std::int64_t>(r.whole()); break;
        case 'F': v.number = r.number(); break;
        case 'P': v.text = static_cast<std::uint32_t>(r.whole()); break;
        default: v.choice = r.byte();
      }
    }
    p.line = line;
    def.action(p, args);
  }
}

// One ScenarioPlay lasts for the whole run, so remembered pages and the failure count at the start
// carry over from part to part.
void Scenario::play(Engine& engine) const {
  // `expect failures` counts from here: failures in the creation steps of the
  // scene opened before the script started are not the script's.
  ScenarioPlay p(engine, *this);
  ScenarioArgs args;
  int line = 0;
  if (source_.empty()) {
    runHeld(p, args, line);
    return;
  }
  // A loaded file: read again, a part at a time, each part played as it is read.
  Scenario part;
  // `p` refers to this scenario for the file name in messages, while the texts of the arguments
  // come from `held`.
  replay(part, [&](const Scenario& held) { held.runHeld(p, args, line); });
}

}  // namespace platform
