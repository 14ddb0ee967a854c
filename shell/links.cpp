/*
 * Turns button presses into opened web pages. Each handler passes its setting key to one shared
 * function, which reads the address from the loaded content, checks it and gives it to the link
 * service. The address is looked up on every press and not kept here.
 */
#include "shell/links.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "platform/core/content.hpp"
#include "platform/runtime/engine.hpp"
#include "platform/services/links.hpp"

namespace arbook::shell {

void BuyNow::bind(platform::ClassBuilder<BuyNow>& b) {
  b.handler("buynow", &BuyNow::buynow)
      .handler("Facebook", &BuyNow::Facebook)
      .handler("Instagram", &BuyNow::Instagram)
      .handler("YouTube", &BuyNow::YouTube);
}

void BuyNow::buynow() { open(kInstagramSetting); }
void BuyNow::Facebook() { open(kFacebookSetting); }
void BuyNow::Instagram() { open(kInstagramSetting); }
void BuyNow::YouTube() { open(kYouTubeSetting); }

void BuyNow::open(std::string_view setting) {
  const platform::Content* content = engine().content();
  if (!content) {
    engine().log().error(fmt::format("BuyNow: no content folder is loaded, so settings.{} is unknown", setting));
    return;
  }
  // Used only in the messages, to point to the file that holds the setting.
  const std::string where = (content->folder() / "catalogue.json").string();
  const std::optional<std::string> url = content->setting(setting);
  if (!url) {
    engine().log().error(fmt::format("{}: settings.{}: no web address is set; nothing opened", where, setting));
    return;
  }
  // The link service makes the same check, but only here are the file and setting key known for
  // the message.
  if (!platform::isWebAddress(*url)) {
    engine().log().error(
        fmt::format("{}: settings.{}: '{}' is not an http or https address; nothing opened", where, setting, *url));
    return;
  }
  // The result can be dropped because the service logs a failed opening itself.
  engine().service<platform::Links>().open(*url);
}

}  // namespace arbook::shell
