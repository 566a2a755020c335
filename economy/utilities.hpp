// Verify strings of stored values: the MD5 digest of the value's text followed by a secret suffix.
#pragma once
#include <string>
#include <string_view>

namespace engine {
class BuildConfig;
}

namespace game {

class Utilities {
public:
    Utilities() = delete;

    /// The verify string of `strToEncrypt`: MD5 of its UTF-8 bytes followed by randomString(),
    /// as 32 lowercase hexadecimal characters. Pure: same input, same output.
    [[nodiscard]] static std::string Md5Sum(std::string_view strToEncrypt);
    /// The same digest with an explicit suffix.
    [[nodiscard]] static std::string Md5Sum(std::string_view strToEncrypt, std::string_view suffix);

    /// The stored-settings key under which the verify string of "money" lives (10 characters).
    [[nodiscard]] static const std::string& moneyVerifyField();
    /// The verify key `config` asks for: its "moneyVerifyField" when that is 10 letters or
    /// digits and no key of the catalogue, else the built-in one (with a warning that never
    /// names the value).
    [[nodiscard]] static std::string VerifyFieldFrom(const engine::BuildConfig& config);
    /// The secret suffix; from the build configuration, never logged.
    [[nodiscard]] static const std::string& randomString();
};

}  // namespace game
