// The store's addresses: an application's page and the maker's developer page, built from the
// build configuration's prefixes with the identifier URL-encoded into the query.
#pragma once
#include <string>
#include <string_view>

namespace game {

/// Percent-encodes everything but letters, digits and "-._~".
[[nodiscard]] std::string UrlEncode(std::string_view text);
/// The store page of application `id`: "storeAppPagePrefix" + "?id=" + id, encoded.
[[nodiscard]] std::string StoreAppPage(std::string_view id);
/// The maker's developer page: "storeDeveloperPagePrefix" + "?id=" + "developerPageId".
[[nodiscard]] std::string DeveloperPage();
/// Opens an http or https address in the browser (never through a shell); anything else, or
/// an empty address, opens nothing and is logged. True when it was opened.
bool OpenAddress(std::string_view url);

}  // namespace game
