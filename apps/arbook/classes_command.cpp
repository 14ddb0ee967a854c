// `arbook classes [NAME...] [--json]`: the class reference, read from the
// class registry.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/class_purposes.hpp"
#include "apps/arbook/commands.hpp"
#include "apps/arbook/near_names.hpp"
#include "platform/core/classdb.hpp"

namespace arbook {

namespace {

struct ClassesOptions {
  std::vector<std::string> names;
  bool json = false;
};

// Keys in the order written, so that a class reads name first.
using Json = nlohmann::ordered_json;

// The value a new component of the class gives the field, or a discarded
// value when the registry cannot write it out.
Json defaultOf(const platform::FieldInfo& f, const platform::Component& fresh) {
  // Discarded rather than null, since null could be a real default: classJson then leaves the key
  // out and printClass shows "-".
  if (!f.read) return Json(Json::value_t::discarded);
  nlohmann::json out;
  f.read(fresh, out);
  // read() fills a plain json, a different type from the ordered one used here, so the value
  // crosses over as text.
  return Json::parse(out.dump());
}

Json stepJson(const platform::SlotWrite& s) {
  if (!s.call.empty()) return {{"slot", s.slot}, {"call", s.call}};
  return {{"slot", s.slot}, {"value", s.value}};
}

// "+Slot", "-Slot" or "slot.call".
std::string stepText(const platform::SlotWrite& s) {
  // For a slot named panel: value true gives "+panel", false gives "-panel", and a call named play
  // gives "panel.play" whatever the value is.
  if (!s.call.empty()) return s.slot + "." + s.call;
  return (s.value ? "+" : "-") + s.slot;
}

Json classJson(const platform::ClassInfo& info) {
  // Defaults are read from a real component, made for this call and destroyed on return; it has to
  // outlive the loop over the fields.
  const std::unique_ptr<platform::Component> fresh = info.create();
  Json fields = Json::array();
  for (const platform::FieldInfo& f : info.fields) {
    Json field = {{"name", f.name},
                            {"kind", std::string(platform::fieldKindName(f.kind))},
                            {"type", f.type.empty() ? Json(nullptr) : Json(f.type)},
                            {"settable", f.settable},
                            {"static", f.isStatic}};
    if (Json d = defaultOf(f, *fresh); !d.is_discarded()) field["default"] = std::move(d);
    fields.push_back(std::move(field));
  }
  Json handlers = Json::array();
  for (const platform::HandlerInfo& h : info.handlers) {
    Json handler = {{"name", h.name}};
    // Only a switchboard's handlers get "steps", and they get it even when there are none: an
    // empty array is a switchboard handler that writes nothing, a missing key a class of another
    // kind.
    if (info.switchboard) {
      handler["steps"] = Json::array();
      for (const platform::SlotWrite& s : h.writes) handler["steps"].push_back(stepJson(s));
    }
    handlers.push_back(std::move(handler));
  }
  Json routines = Json::array();
  for (const platform::RoutineInfo& r : info.routines) routines.push_back(r.name);
  Json requires_ = Json::array();
  for (const platform::ClassRequirement& r : info.required) requires_.push_back(r.info->name);
  // The order here is the order in the output. A purpose not filled in is written as null, so the
  // key is there for each class.
  return {{"name", info.name},
          {"purpose", info.purpose.empty() ? Json(nullptr) : Json(info.purpose)},
          {"switchboard", info.switchboard},
          {"ticks", info.ticks},
          {"fields", fields},
          {"handlers", handlers},
          {"routines", routines},
          {"requires", requires_}};
}

// Dumped as JSON, so strings keep their quotes: a default text of none prints as "none", and a
// bare - is left to mean that no default is known.
std::string valueText(const Json& v) { return v.dump(); }

void printClass(const platform::ClassInfo& info, std::ostream& out) {
  const Json c = classJson(info);
  std::vector<std::string> traits;
  if (info.switchboard) traits.push_back("switchboard");
  if (info.ticks) traits.push_back("frame tick");
  out << info.name;
  if (!traits.empty()) out << " (" << fmt::format("{}", fmt::join(traits, ", ")) << ")";
  out << '\n';
  if (!info.purpose.empty()) out << "  " << info.purpose << '\n';

  // First pass: the widest entry of each column, so that the second pass can pad to it. Names of 3
  // and 8 letters both take 8 columns.
  std::size_t nameWidth = 0;
  std::size_t kindWidth = 0;
  std::size_t typeWidth = 0;
  for (const auto& f : c["fields"]) {
    nameWidth = std::max(nameWidth, f["name"].get_ref<const std::string&>().size());
    kindWidth = std::max(kindWidth, f["kind"].get_ref<const std::string&>().size());
    typeWidth = std::max(typeWidth, f["type"].is_null() ? 1 : f["type"].get_ref<const std::string&>().size());
  }
  out << "  fields:" << (c["fields"].empty() ? " none" : "") << '\n';
  for (const auto& f : c["fields"]) {
    const std::string who = f["static"].get<bool>()     ? "class field"
                            : f["settable"].get<bool>() ? "scene data"
                                                        : "state";
    const std::string type = f["type"].is_null() ? "-" : f["type"].get<std::string>();
    const std::string def = f.contains("default") ? valueText(f["default"]) : "-";
    // The inner {} take the widths measured above; 11 is the length of "class field", the longest
    // of the three words. The default comes last and unpadded, as it may be of any length.
    out << fmt::format("    {:<{}}  {:<{}}  {:<{}}  {:<11}  default {}\n", f["name"].get<std::string>(), nameWidth,
                       f["kind"].get<std::string>(), kindWidth, type, typeWidth, who, def);
  }
  out << "  handlers:" << (info.handlers.empty() ? " none" : "") << '\n';
  for (const platform::HandlerInfo& h : info.handlers) {
    out << "    " << h.name;
    if (info.switchboard) {
      out << ':';
      for (const platform::SlotWrite& s : h.writes) out << ' ' << stepText(s);
    }
    out << '\n';
  }
  std::vector<std::string> routines;
  for (const platform::RoutineInfo& r : info.routines) routines.push_back(r.name);
  std::vector<std::string> required;
  for (const platform::ClassRequirement& r : info.required) required.push_back(r.info->name);
  out << "  routines: " << (routines.empty() ? "none" : fmt::format("{}", fmt::join(routines, ", "))) << '\n';
  out << "  requires: " << (required.empty() ? "none" : fmt::format("{}", fmt::join(required, ", "))) << '\n';
}

std::string lowered(std::string_view text) {
  std::string out(text);
  // Taken as unsigned char because tolower() is undefined for negative values, which bytes of
  // UTF-8 text can be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// Where in `purpose` a word is `typed` (in any case), or starts with it when
// it is four letters or more ("scal" finds "scales"); npos when none does.
std::size_t wordAt(const std::string& purpose, const std::string& typed) {
  // Lowering works byte by byte and keeps the length, so a position in `text` is also one in
  // `purpose`.
  const std::string text = lowered(purpose), t = lowered(typed);
  const auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  // Digits count as letters too. Text typed with a space or punctuation in it finds nothing, since
  // each word ends there.
  for (std::size_t i = 0; i < text.size();) {
    while (i < text.size() && !letter(text[i])) ++i;
    std::size_t end = i;
    while (end < text.size() && letter(text[end])) ++end;
    const std::string_view word(text.data() + i, end - i);
    // In "Pinch to scale", "scal" gives 9, while "sca" is under four letters, has to match a whole
    // word and gives npos. The empty() test keeps the blank word left at the end of the text from
    // matching an empty `typed`.
    if (!word.empty() && (word == t || (t.size() >= 4 && word.starts_with(t)))) return i;
    i = end;
  }
  return std::string::npos;
}

// The names nearest to `typed`, and then the classes a word of whose
// purpose it is (earliest in the purpose first): "Pinch" finds CSharpscaling.
std::vector<std::string> nearestClasses(const std::string& typed, const platform::ClassDB& db) {
  constexpr std::size_t kMost = 3;
  // Near names come first and may fill all three places; matches by purpose only get what is left.
  std::vector<std::string> near = nearestNames(typed, db.names(), kMost);
  std::vector<std::pair<std::size_t, std::string>> byPurpose;
  for (const std::string& name : db.names())
    if (const std::size_t at = wordAt(db.find(name)->purpose, typed); at != std::string::npos)
      byPurpose.emplace_back(at, name);
  // Stable, so classes with the word at the same position keep the order of db.names().
  std::stable_sort(byPurpose.begin(), byPurpose.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [at, name] : byPurpose)
    if (near.size() < kMost && std::find(near.begin(), near.end(), name) == near.end()) near.push_back(name);
  return near;
}

int listClasses(const ClassesOptions& opt, std::ostream& out, std::ostream& err) {
  registerAllClasses();
  // Needs the classes registered, and has to come before the lookups: nearestClasses searches the
  // purposes.
  describeClasses();
  const platform::ClassDB& db = platform::ClassDB::instance();
  // Every name is looked up before anything is printed, so one unknown name ends the command with
  // nothing on `out`. A name given twice is listed twice.
  std::vector<const platform::ClassInfo*> picked;
  for (const std::string& name : opt.names.empty() ? db.names() : opt.names) {
    const platform::ClassInfo* info = db.find(name);
    if (!info) {
      err << "error: classes: no class named '" << name << "' is registered"
          << didYouMean(nearestClasses(name, db)) << " (arbook classes lists them all)\n";
      return kBadInput;
    }
    picked.push_back(info);
  }
  if (opt.json) {
    Json classes = Json::array();
    for (const platform::ClassInfo* info : picked) classes.push_back(classJson(*info));
    out << Json{{"classes", classes}}.dump(2) << '\n';
    return kOk;
  }
  for (std::size_t i = 0; i < picked.size(); ++i) {
    if (i) out << '\n';
    printClass(*picked[i], out);
  }
  return kOk;
}

}  // namespace

Command addClassesCommand(CLI::App& app) {
  // Held by the callback too, which runs after this function is gone; the parser writes to it
  // through the references given below.
  auto opt = std::make_shared<ClassesOptions>();
  CLI::App* cmd = app.add_subcommand("classes", "List the registered classes: purpose, fields, handlers, routines, "
                                              "companions");
  cmd->add_option("names", opt->names, "Classes to list (default: every registered class)");
  cmd->add_flag("--json", opt->json, "Write JSON instead of text (the format is in docs/authoring.md)");
  return {cmd, [opt](std::ostream& out, std::ostream& err) { return listClasses(*opt, out, err); }};
}

}  // namespace arbook
