// Verify strings and the settings keys built from numbers.
#include <gtest/gtest.h>

#include "economy/settings_keys.hpp"
#include "economy/utilities.hpp"

using game::Utilities;

TEST(UtilitiesTest, Md5SumIsLowercaseHexOfValueAndSuffix) {
    // RFC 1321 test vectors, with an empty suffix.
    EXPECT_EQ(Utilities::Md5Sum("", ""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Utilities::Md5Sum("abc", ""), "900150983cd24fb0d6963f7d28e17f72");
    // The suffix is appended before hashing.
    EXPECT_EQ(Utilities::Md5Sum("ab", "c"), Utilities::Md5Sum("abc", ""));
    // "message digest" has digest bytes below 16: they keep their leading zero.
    EXPECT_EQ(Utilities::Md5Sum("message digest", ""), "f96b697d7cb7938d525a2f31aaf161d0");
    EXPECT_EQ(Utilities::Md5Sum("a", ""), "0cc175b9c0f1b6a831c399e269772661");
    for (const char* value : {"0", "500", "-25", "2147483647"}) {
        const std::string s = Utilities::Md5Sum(value);
        EXPECT_EQ(s.size(), 32u);
        EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(s, Utilities::Md5Sum(value));  // pure
    }
    EXPECT_EQ(Utilities::moneyVerifyField().size(), 10u);
    EXPECT_EQ(Utilities::randomString().size(), 10u);
}

TEST(SettingsKeysTest, NumbersArePlainDecimal) {
    EXPECT_EQ(game::keys::CarOpen(12), "Car12Open");
    EXPECT_EQ(game::keys::CarColor(3), "CarColor3");
    EXPECT_EQ(game::keys::ColorState(12, 0), "ColorState_12_0");
    EXPECT_EQ(game::keys::LastPlayTime(12, 0), "LastPlayTime_12_0");
    EXPECT_EQ(game::keys::ColorState(3, 2), "ColorState_3_2");
}
