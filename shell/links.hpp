#pragma once
// Buttons that open the brand's pages in the system browser. The addresses
// are deployment settings of the content folder (catalogue.json):
//
//   "settings": { "links": { "instagram": "https://...",
//                            "facebook":  "https://...",
//                            "youtube":   "https://..." } }
#include <string_view>

#include "platform/core/classdb.hpp"
#include "platform/core/component.hpp"

namespace arbook::shell {

// Setting keys of the three addresses.
inline constexpr std::string_view kInstagramSetting = "links.instagram";
inline constexpr std::string_view kFacebookSetting = "links.facebook";
inline constexpr std::string_view kYouTubeSetting = "links.youtube";

class BuyNow : public platform::Component {
  ARBOOK_CLASS(BuyNow)

 public:
  void buynow();  // the shop is the Instagram page
  void Facebook();
  void Instagram();
  void YouTube();

 private:
  // Opens the address stored under `setting`. A missing setting, or one
  // that is not an http or https address, is logged and opens nothing.
  void open(std::string_view setting);
};

}  // namespace arbook::shell
