/*
 * Checks that URLComponents turns a scheme, an optional host and a raw path into a URL, escaping
 * the bytes a path may not hold and refusing combinations that would read back differently. Fixed
 * cases pin the exact text, and a list of awkward strings is sent through escaping and decoded
 * again with a small decoder written here, independent of the code under test.
 */
#include "platform/foundation/URLComponents.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using foundation::URLComponents;

// An absent host is never set at all, which leaves out the "//" part of the URL. The result is
// empty when the parts cannot form a URL.
std::optional<std::string> build(const char* scheme, std::optional<const char*> host,
                                 std::string_view path) {
    URLComponents components;
    components.setScheme(scheme);
    if (host) {
        components.setHost(*host);
    }
    components.setPath(path);
    return components.url();
}

std::string percentDecoded(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Decodes only when two more characters follow, so a cut-off "%2" is copied as it stands.
        // Those two must be hexadecimal digits, or stoi may throw.
        if (text[i] == '%' && i + 2 < text.size()) {
            result.push_back(
                static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

TEST(URLComponents, EscapesWhatAPathMayNotHold) {
    struct Case {
        std::string path;
        const char* expected;
    };
    // Escaping works on UTF-8 bytes, so "ç" becomes %C3%A7. Slashes stay as separators, and a
    // literal percent sign becomes %25.
    const Case cases[] = {
        {"/notes", "tavrinel://widget/notes"},
        {"/notes/open", "tavrinel://widget/notes/open"},
        {"/", "tavrinel://widget/"},
        {"/a b/x", "tavrinel://widget/a%20b/x"},
        {"/100%/?#[]", "tavrinel://widget/100%25/%3F%23%5B%5D"},
        {"/ação", "tavrinel://widget/a%C3%A7%C3%A3o"},
        {"/!$&'()*+,;=:@-._~", "tavrinel://widget/!$&'()*+,;=:@-._~"},
        {std::string("/a\0b", 4), "tavrinel://widget/a%00b"},
        {"/\"<>\\^`{|}", "tavrinel://widget/%22%3C%3E%5C%5E%60%7B%7C%7D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(build("tavrinel", "widget", c.path), c.expected);
    }
    // After a host, a path must start with a slash, or it would run into the host name. Without a
    // host, a path starting with "//" would be taken for one.
    EXPECT_FALSE(build("tavrinel", "widget", "relative"));
    EXPECT_FALSE(build("tavrinel", std::nullopt, "//twice"));
    EXPECT_EQ(build("tavrinel", std::nullopt, "/once"), "tavrinel:/once");
}

// Any identifier: the path is ASCII without spaces, and decoding each segment gives it back.
TEST(URLComponents, NaughtyStringsSurviveAsPathSegments) {
    auto list = nlohmann::json::parse(testsupport::readFile(
        std::filesystem::path(TAVRINEL_TESTDATA_DIR) / "naughty-strings/blns.json"));
    auto strings = list.get<std::vector<std::string>>();
    // Adds a lone zero byte, line breaks and percent signs. "%25" must be escaped to "%2525", so
    // that decoding once gives back "%25" and not "%".
    strings.insert(strings.end(), {std::string("\0", 1), "\n", "\r", "%", "%25"});
    for (const auto& text : strings) {
        URLComponents components;
        components.setScheme("tavrinel");
        components.setHost("widget");
        components.setPath("/" + text + "/x");
        auto url = components.url();
        ASSERT_TRUE(url) << text;
        // Read as unsigned, since bytes from 0x80 up would be negative in a signed char.
        for (unsigned char c : *url) {
            ASSERT_TRUE(c > 0x20 && c < 0x7F) << text;
        }
        EXPECT_EQ(percentDecoded(components.percentEncodedPath()), "/" + text + "/x");
    }
}

}  // namespace
