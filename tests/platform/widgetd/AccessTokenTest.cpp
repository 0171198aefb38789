#include "platform/widgetd/http/AccessToken.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace widgetd::http {
namespace {

// The token is the page's only lock: anything but the very same text must be refused, and a
// near miss most of all, since that is what a comparison of prefixes or lengths gets wrong.
TEST(AccessToken, OnlyTheSameTokenOpens) {
    auto issued = newAccessToken();
    ASSERT_TRUE(issued);
    const std::string token = *issued;
    ASSERT_EQ(token.size(), 64u);
    ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(newAccessToken(), issued);

    EXPECT_TRUE(sameToken(token, token));
    std::string lastChanged = token;
    lastChanged.back() = lastChanged.back() == '0' ? '1' : '0';
    std::string firstChanged = token;
    firstChanged.front() = firstChanged.front() == '0' ? '1' : '0';
    std::string upper = token;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string refused[] = {
        token.substr(0, token.size() - 1),  // one character short
        token + "0",                        // one character long
        token.substr(0, 1),
        "",
        lastChanged,
        firstChanged,
        token + token,
        std::string(token.size(), '0'),
    };
    for (const auto& given : refused) {
        EXPECT_FALSE(sameToken(given, token)) << '"' << given << '"';
    }
    if (upper != token) {
        EXPECT_FALSE(sameToken(upper, token));
    }
    // No token issued opens nothing, not even an empty one.
    EXPECT_FALSE(sameToken("", ""));
    EXPECT_FALSE(sameToken("a", ""));
}

}  // namespace
}  // namespace widgetd::http
