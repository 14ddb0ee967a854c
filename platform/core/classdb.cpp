/*
 * Looks up registered component classes and their members, and converts field values between JSON
 * and C++ types. The assign functions check a value first and throw DataError before touching the
 * field, so a refused value leaves the old one in place; the read functions go the other way.
 * Object paths and bindings are looked up through the FieldResolver, while bindHandler builds a
 * Binding from an object, a class and a handler name. One recursive mutex guards the class map.
 */
#include "platform/core/classdb.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/content.hpp"

namespace platform {

std::string_view fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Number: return "number";
    case FieldKind::Flag: return "flag";
    case FieldKind::Integer: return "integer";
    case FieldKind::Vector: return "vector";
    case FieldKind::Text: return "text";
    case FieldKind::Object: return "object";
    case FieldKind::ComponentRef: return "component";
    case FieldKind::Events: return "events";
    case FieldKind::Other: break;
  }
  // Reached for Other and for a value that is no enumerator. The switch has no default, so a
  // compiler can warn when a new kind is left out.
  return "other";
}

const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (const FieldInfo& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const HandlerInfo* ClassInfo::handler(std::string_view n) const {
  for (const HandlerInfo& h : handlers)
    if (h.name == n) return &h;
  return nullptr;
}

const RoutineInfo* ClassInfo::routine(std::string_view n) const {
  for (const RoutineInfo& r : routines)
    if (r.name == n) return &r;
  return nullptr;
}

std::string_view ClassInfo::fieldAt(Component* c, const void* address) const {
  // The address functions of member fields cast `c` to the registered class unchecked, so `c` must
  // be an instance of this class.
  for (const FieldInfo& f : fields)
    if (f.address && f.address(c) == address) return f.name;
  return {};
}

ClassDB& ClassDB::instance() {
  static ClassDB db;
  return db;
}

const ClassInfo* ClassDB::find(std::string_view name) const {
  // ClassDB::add calls this while it already holds the mutex, so a non-recursive one would
  // deadlock here.
  std::lock_guard lock(mutex_);
  auto it = classes_.find(name);
  // The map owns each ClassInfo through a unique_ptr, so the returned address stays the same when
  // more classes are added.
  return it == classes_.end() ? nullptr : it->second.get();
}

bool ClassDB::describe(std::string_view name, std::string purpose) {
  std::lock_guard lock(mutex_);
  auto it = classes_.find(name);
  if (it == classes_.end()) return false;
  it->second->purpose = std::move(purpose);
  return true;
}

std::vector<std::string> ClassDB::names() const {
  std::vector<std::string> out;
  std::lock_guard lock(mutex_);
  for (const auto& [name, info] : classes_) out.push_back(name);
  return out;
}

Binding bindHandler(SceneObject& target, const ClassInfo& info, std::string_view handler) {
  Component* comp = nullptr;
  // Compares ClassInfo addresses rather than names, so `info` must be the very entry the component
  // reports, not a copy.
  for (const auto& c : target.components())
    if (&c->classInfo() == &info) {
      comp = c.get();
      break;
    }
  if (!comp) throw DataError(fmt::format("object '{}' carries no {}", target.path(), info.name));
  const HandlerInfo* h = info.handler(handler);
  if (!h) throw DataError(fmt::format("class {} has no handler '{}'", info.name, handler));
  // `h` points into the vector info.handlers; adding a handler to the class later could leave this
  // binding dangling.
  return Binding{ObjectRef(&target), comp, h};
}

// ---------------------------------------------------------------- field values

void assignNumber(float& out, const nlohmann::json& v) {
  if (!v.is_number()) throw DataError("expected a number, found " + jsonExcerpt(v));
  const double d = v.get<double>();
  // Written as a negated <= so that NaN is refused too, since its comparisons are false. A value
  // such as 1e39 lies beyond the largest float, about 3.4e38, and converting it would be
  // undefined.
  if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
    throw DataError("the number " + jsonExcerpt(v) + " is beyond the range of a float");
  out = static_cast<float>(d);
}

void assignFlag(bool& out, const nlohmann::json& v) {
  if (!v.is_boolean()) throw DataError("expected true or false, found " + jsonExcerpt(v));
  out = v.get<bool>();
}

void assignInteger(int& out, const nlohmann::json& v) {
  if (!v.is_number_integer()) throw DataError("expected a whole number, found " + jsonExcerpt(v));
  constexpr auto lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // Unsigned values are compared as unsigned: 18446744073709551615 read as a signed 64-bit number
  // would turn into -1 and pass the range test.
  if (v.is_number_unsigned() ? v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)
                             : v.get<std::int64_t>() < lo || v.get<std::int64_t>() > hi)
    throw DataError(fmt::format("the whole number {} is beyond the range {} to {}", jsonExcerpt(v), lo, hi));
  out = v.get<int>();
}

void assignVector(Vec3& out, const nlohmann::json& v) {
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
    throw DataError("expected three numbers [x, y, z], found " + jsonExcerpt(v));
  // Filled aside, because assignNumber can still throw on a later component after the first ones
  // were read.
  Vec3 r;
  for (int i = 0; i < 3; ++i) assignNumber(r[i], v[static_cast<std::size_t>(i)]);
  out = r;
}

void assignText(std::string& out, const nlohmann::json& v) {
  if (!v.is_string()) throw DataError("expected text, found " + jsonExcerpt(v));
  out = v.get<std::string>();
}

void assignObject(ObjectSlot& out, const nlohmann::json& v, FieldResolver& r) {
  if (v.is_null()) {
    out = ObjectSlot();
    return;
  }
  if (!v.is_string()) throw DataError("expected an object path, found " + jsonExcerpt(v));
  // The resolver returns a reference, so there is no null result to test for here.
  out = ObjectSlot(&r.object(v.get<std::string>()));
}

SceneObject* objectForComponent(const nlohmann::json& v, FieldResolver& r) {
  if (v.is_null()) return nullptr;
  if (!v.is_string()) throw DataError("expected the path of an object carrying the component, found " + jsonExcerpt(v));
  return &r.object(v.get<std::string>());
}

namespace {
// A float as the shortest decimal that reads back as the same float (0.06,
// not 0.0599999986588955).
double shortest(float f) { return std::stod(fmt::format("{}", f)); }
}  // namespace

void readNumber(const float& f, nlohmann::json& out) { out = shortest(f); }
void readFlag(const bool& f, nlohmann::json& out) { out = f; }
void readInteger(const int& f, nlohmann::json& out) { out = f; }
void readVector(const Vec3& f, nlohmann::json& out) { out = nlohmann::json::array({shortest(f.x), shortest(f.y), shortest(f.z)}); }
void readText(const std::string& f, nlohmann::json& out) { out = f; }

void readObject(const ObjectSlot& f, nlohmann::json& out) {
  // A slot without an object is written as null, which assignObject reads back as an empty slot.
  if (const SceneObject* o = f.get())
    out = o->path();
  else
    out = nullptr;
}

void readComponentSlot(const Component* c, nlohmann::json& out) {
  if (c)
    out = c->object().path();
  else
    out = nullptr;
}

void readEvents(const EventList& f, nlohmann::json& out) {
  out = nlohmann::json::array();
  for (const Binding& b : f.bindings()) {
    const SceneObject* o = b.object.get();
    out.push_back({{"object", o ? nlohmann::json(o->path()) : nlohmann::json(nullptr)},
                   {"class", b.component ? nlohmann::json(b.component->classInfo().name) : nlohmann::json(nullptr)},
                   {"handler", b.handler ? nlohmann::json(b.handler->name) : nlohmann::json(nullptr)}});
  }
}

void assignEvents(EventList& out, const nlohmann::json& v, FieldResolver& r) {
  if (!v.is_array()) throw DataError("expected a list of bindings, found " + jsonExcerpt(v));
  // Built aside and moved in at the end, so a binding that fails to resolve leaves the old list
  // whole.
  EventList list;
  for (const auto& b : v) list.add(r.binding(b));
  out = std::move(list);
}

}  // namespace platform
