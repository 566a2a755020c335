/*
 * Turns an identifier into a store address and hands web addresses on to the platform. Both page
 * builders add "?id=" themselves, so a configured prefix that already held a query would end up
 * with two question marks. Nothing is kept between calls: the build configuration is asked again
 * on every request.
 */
#include "shell/store_links.hpp"

#include <fmt/format.h>

#include "engine/core/config.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"

namespace game {

using engine::BuildConfig;

std::string UrlEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Where char is signed, a byte above 127 would be negative and format with a minus sign.
        // Unsigned, "é" in UTF-8 becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += fmt::format("%{0:02X}", c);
        }
    }
    return out;
}

std::string StoreAppPage(std::string_view id) {
    const std::string prefix = BuildConfig::Current().GetString(
        "storeAppPagePrefix", "https://play.google.com/store/apps/details");
    return prefix + "?id=" + UrlEncode(id);
}

std::string DeveloperPage() {
    const BuildConfig& c = BuildConfig::Current();
    return c.GetString("storeDeveloperPagePrefix", "https://play.google.com/store/apps/dev") +
           "?id=" + UrlEncode(c.GetString("developerPageId", ""));
}

bool OpenAddress(std::string_view url) {
    if (url.empty()) {
        engine::Log::Warning("no address to open");
        return false;
    }
    if (!engine::Application::IsOpenableURL(url)) {
        engine::Log::Warning("only http and https addresses are opened");
        return false;
    }
    return engine::Application::OpenURL(url);
}

}  // namespace game
