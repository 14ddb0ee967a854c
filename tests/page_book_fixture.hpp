#pragma once
// A small book for the camera tracker's tests: one scene "Book" whose page
// anchors (0.2 wide) have generated page pictures under pages/Book/.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "platform/backends/vision/page_art.hpp"
#include "test_support.hpp"

namespace enginetest {

// Writes the book into `dir`: `pages` drawn from "`key`/PAGE", saved as
// `kind` (".png", ".jpg", ".jpeg").
inline void writePageBook(const ScratchFolder& dir, const std::vector<std::string>& pages, const std::string& key,
                          const std::string& kind = ".png") {
  nlohmann::json objects = nlohmann::json::array();
  std::filesystem::create_directories(dir.path() / "pages/Book");
  for (const std::string& page : pages) {
    objects.push_back({{"name", "Page-" + page},
                       {"components", {{{"class", "PageAnchor"}, {"fields", {{"page", page}, {"size", 0.2}}}}}}});
    ASSERT_TRUE(cv::imwrite((dir.path() / "pages/Book" / (page + kind)).string(),
                            platform::vision::drawPageArt(key + "/" + page, page), {cv::IMWRITE_JPEG_QUALITY, 92}));
  }
  dir.write("catalogue.json", catalogueFor({{"Book", "scenes/Book.json"}}));
  dir.write("scenes/Book.json", nlohmann::json{{"objects", objects}}.dump(2));
}

}  // namespace enginetest
