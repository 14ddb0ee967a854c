#pragma once
// JSON files read whole, with the limits and the messages of every JSON
// file the engine reads.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/core/flat_json.hpp"
#include "platform/core/load_error.hpp"

namespace platform {

// Size of every JSON file the engine reads (docs/scene-format.md#limits).
inline constexpr std::uintmax_t kMaxJsonFileBytes = 64u << 20;  // 64 MiB

// Parses a JSON file. Every problem becomes a LoadError naming the file and
// the place: a syntax error (line and column), a number out of the range of
// a double, a key written twice in one object (its path), nesting deeper than
// kMaxJsonDepth, a file larger than kMaxJsonFileBytes, or memory running out.
nlohmann::json readJsonFile(const std::filesystem::path& file);
// The same for text already read; `fileName` names it in messages.
nlohmann::json parseJsonText(std::string_view text, const std::string& fileName);
// The same file read into a FlatJson, with the same checks and messages,
// the list `stream` names handed over while it is read (FlatJson::Stream).
FlatJson readFlatJsonFile(const std::filesystem::path& file, const FlatJson::Stream* stream = nullptr);

}  // namespace platform
