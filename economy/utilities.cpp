#include "economy/utilities.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "economy/settings_keys.hpp"
#include "engine/core/config.hpp"
#include "engine/core/log.hpp"

namespace game {
namespace {

// Both are fixed for the life of the installation: changing either resets every stored balance.
constexpr const char* kDefaultVerifyField = "mV7kQ2xR9p";
constexpr const char* kDefaultSuffix = "H4tZ8wLp3N";

// A configured value must be 10 letters or digits; anything else falls back to the default.
// The value itself is never logged: it is a secret, or the name of the key that holds one.
std::string TenAlphanumeric(const engine::BuildConfig& config, const char* key,
                            const char* fallback, bool mustNotBeAKey) {
    std::string value = config.GetString(key, fallback);
    const bool ok =
        value.size() == 10 &&
        std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isalnum(c); });
    if (!ok) {
        engine::Log::Warning(
            "the build configuration's {0} must be 10 letters or digits; the default is used", key);
        return fallback;
    }
    // The verify string stored under a key the game uses for something else would overwrite it.
    if (mustNotBeAKey && keys::IsCatalogueKey(value)) {
        engine::Log::Warning(
            "the build configuration's {0} names a key the game already uses; the default is used",
            key);
        return fallback;
    }
    return value;
}

}  // namespace

std::string Utilities::Md5Sum(std::string_view strToEncrypt) {
    return Md5Sum(strToEncrypt, randomString());
}

std::string Utilities::Md5Sum(std::string_view strToEncrypt, std::string_view suffix) {
    std::string input;
    input.reserve(strToEncrypt.size() + suffix.size());
    input.append(strToEncrypt).append(suffix);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
        length != 16) {
        throw std::runtime_error("the MD5 digest could not be computed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (unsigned int i = 0; i < length; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    return out;
}

const std::string& Utilities::moneyVerifyField() {
    static const std::string field = VerifyFieldFrom(engine::BuildConfig::Current());
    return field;
}

std::string Utilities::VerifyFieldFrom(const engine::BuildConfig& config) {
    return TenAlphanumeric(config, "moneyVerifyField", kDefaultVerifyField, true);
}

const std::string& Utilities::randomString() {
    static const std::string suffix =
        TenAlphanumeric(engine::BuildConfig::Current(), "randomString", kDefaultSuffix, false);
    return suffix;
}

}  // namespace game
