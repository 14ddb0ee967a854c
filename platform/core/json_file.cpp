#include "platform/core/json_file.hpp"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include "platform/core/file_read.hpp"

namespace platform {

namespace {

// A document read from `fileName` as a nlohmann::json tree.
nlohmann::json treeOf(const FlatJson& doc, const std::string& fileName) {
  try {
    return doc.root().toJson();
  } catch (const std::bad_alloc&) {
    throw LoadError(fmt::format("{}: not enough memory to read the file", fileName));
  }
}

// A file's text in one block, with room after it for the quick reader.
struct FileText {
  std::unique_ptr<char[]> block;
  std::size_t size = 0;
  std::size_t capacity = 0;
  std::string_view view() const { return {block.get(), size}; }
};

// The text of a JSON file, refusing folders, files over the limit and files
// that cannot be read.
FileText jsonFileText(const std::filesystem::path& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec))
    throw LoadError(fmt::format("{}: a folder, not a file", file.string()));
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > kMaxJsonFileBytes)
    throw LoadError(fmt::format("{}: {} bytes; files are read up to {} MiB", file.string(), size,
                                kMaxJsonFileBytes >> 20));
  std::optional<RegularFile> in;
  try {
    in.emplace(RegularFile::open(file));
  } catch (const FileReadError& e) {
    // A FIFO or a device in place of a scene file is refused, not read.
    if (notAFileProblem(file) == "not found") throw LoadError(fmt::format("{}: cannot open the file", file.string()));
    throw LoadError(e.what());
  }
  FileText text;
  try {
    // Read in one go, straight into a block of the file's size. The file
    // may still change while it is read: the block grows while there is
    // more to read.
    const auto grow = [&](std::size_t capacity) {
      auto block = std::make_unique_for_overwrite<char[]>(capacity + simdjson::SIMDJSON_PADDING);
      if (text.size) std::copy_n(text.block.get(), text.size, block.get());
      text.block = std::move(block);
      text.capacity = capacity + simdjson::SIMDJSON_PADDING;
    };
    grow(ec ? std::size_t{1} << 16 : static_cast<std::size_t>(size));
    for (;;) {
      const std::size_t room = text.capacity - simdjson::SIMDJSON_PADDING - text.size;
      std::size_t got = 0;
      while (got < room) {
        const std::size_t n = in->read(text.block.get() + text.size + got, room - got);
        if (n == 0) break;
        got += n;
      }
      text.size += got;
      if (got < room) break;
      // The block is full: one byte more tells whether the file goes on.
      char next = 0;
      if (in->read(&next, 1) == 0) break;
      if (text.size >= kMaxJsonFileBytes)
        throw LoadError(fmt::format("{}: more than {} MiB; files are read up to {} MiB", file.string(),
                                    kMaxJsonFileBytes >> 20, kMaxJsonFileBytes >> 20));
      grow(std::max<std::size_t>(2 * text.size, 1 << 16));  // a size of 0 may be wrong (/proc)
      text.block[text.size++] = next;
    }
  } catch (const std::bad_alloc&) {
    throw LoadError(fmt::format("{}: not enough memory to read the file", file.string()));
  }
  return text;
}

}  // namespace

FlatJson readFlatJsonFile(const std::filesystem::path& file, const FlatJson::Stream* stream) {
  const FileText text = jsonFileText(file);
  return FlatJson::parseBlock(text.view(), text.capacity - text.size, file.string(), stream);
}

nlohmann::json parseJsonText(std::string_view text, const std::string& fileName) {
  return treeOf(FlatJson::parse(text, fileName), fileName);
}

nlohmann::json readJsonFile(const std::filesystem::path& file) { return treeOf(readFlatJsonFile(file), file.string()); }

}  // namespace platform
