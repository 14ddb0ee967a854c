/*
 * Reads object templates on demand and caches each behind its own heap allocation. No entry is
 * ever removed, so a pointer from load stays valid as long as the store.
 */
#include "platform/runtime/template_store.hpp"

#include <fmt/format.h>

#include "platform/core/content.hpp"
#include "platform/core/log.hpp"

namespace platform {

const Template* TemplateStore::load(std::string_view name, const Content* content, Log& log) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second.get();
  const auto file = content ? content->templateFile(name) : std::nullopt;
  if (!file) {
    log.error(fmt::format("the template store holds no template '{}'", name));
    return nullptr;
  }
  auto t = std::make_unique<Template>();
  t->name = std::string(name);
  t->file = file->string();
  try {
    t->document = readJsonFile(*file);
  } catch (const LoadError& e) {
    log.error(e.what());
    return nullptr;
  }
  // Reached only after a good read, so a failed one leaves no entry behind.
  return templates_.emplace(t->name, std::move(t)).first->second.get();
}

std::vector<std::string> TemplateStore::reread() {
  std::vector<std::string> errors;
  for (auto& [name, t] : templates_) {
    try {
      // A throw comes before the assignment, keeping the old document. A successful one replaces
      // the whole tree, so references to nodes inside it must not be kept across a reread.
      t->document = readJsonFile(t->file);
    } catch (const LoadError& e) {
      errors.emplace_back(e.what());
    }
  }
  return errors;
}

}  // namespace platform
