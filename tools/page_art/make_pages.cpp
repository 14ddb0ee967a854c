// Writes a stand-in page picture for every page that has none yet: for
// each scene file of the content's catalogue with page anchors,
// content/pages/<book>/<page>.png, where <book> is the scene file's name.
// Same names, same pictures. A picture already there (a scan, or a picture
// book's page from tools/content_art/make_book_art.py) is left as it is.
//
//   make_pages [CONTENT]     (default: the bundled content folder)
#include <fmt/format.h>

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/backends/vision/page_art.hpp"
#include "platform/core/content.hpp"

namespace fs = std::filesystem;

namespace {

// Walks one scene object depth first, its own components before its children, and appends each new
// page name to the caller's vector. Because main passes the same vector for every top-level object
// of a scene, a name repeated anywhere in that scene is kept once, at its first appearance.
void collect(const nlohmann::json& object, std::vector<std::string>& pages) {
  for (const auto& c : object.value("components", nlohmann::json::array())) {
    const auto fields = c.value("fields", nlohmann::json::object());
    // A "page" field that is not a string is passed over; converting it on the next line would
    // throw.
    if (fields.contains("page") && fields["page"].is_string()) {
      const std::string page = fields["page"];
      if (std::find(pages.begin(), pages.end(), page) == pages.end()) pages.push_back(page);
    }
  }
  for (const auto& child : object.value("children", nlohmann::json::array())) collect(child, pages);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(ARBOOK_DEFAULT_CONTENT);
    const platform::Content content = platform::Content::load(folder);
    std::set<fs::path> done;
    int written = 0;
    for (const auto& [name, file] : content.scenes()) {
      const fs::path sceneFile = content.sceneFile(name);
      if (!done.insert(sceneFile).second) continue;
      std::vector<std::string> pages;
      for (const auto& o : platform::readJsonFile(sceneFile).value("objects", nlohmann::json::array()))
        collect(o, pages);
      if (pages.empty()) continue;
      const std::string book = sceneFile.stem().string();
      const fs::path out = folder / "pages" / book;
      fs::create_directories(out);
      int kept = 0;
      for (const auto& page : pages) {
        std::error_code ec;
        if (fs::exists(out / (page + ".png"), ec)) {
          ++kept;
          continue;
        }
        const cv::Mat art = platform::vision::drawPageArt(book + "/" + page, page);
        if (!cv::imwrite((out / (page + ".png")).string(), art, {cv::IMWRITE_PNG_COMPRESSION, 9}))
          throw std::runtime_error((out / (page + ".png")).string() + ": cannot write");
        ++written;
      }
      std::cout << fmt::format("{}: {} pages, {} kept as they were\n", out.string(), pages.size(), kept);
    }
    std::cout << fmt::format("{} page images written\n", written);
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << '\n';
    return 2;
  }
  return 0;
}
