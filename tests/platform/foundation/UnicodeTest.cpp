#include "platform/foundation/Unicode.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>
#include <vector>

namespace {

TEST(Unicode, CountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"#2747c8", 7},
        {"a\r\nb", 3},                                        // CR LF is one character
        {"e\xCC\x81", 1},                                     // e + combining acute accent
        {"#2747c\xCC\x81", 6},                                // accent joins the last digit
        {"\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7", 1},              // a flag: two regional indicators
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},  // woman ZWJ girl
        {"\xF0\x9F\xA7\xA9 x", 3},                            // jigsaw piece, space, x
        {"\xE1\x84\x80\xE1\x85\xA1", 1},                      // Hangul L + V jamo
        {"\xFF\xFE", 2},                                      // bytes that are not UTF-8
        {"a\xC3", 2},                                         // a truncated sequence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(foundation::graphemeCount(c.text), c.count);
    }
}

}  // namespace

namespace {

TEST(Unicode, UppercasesByFullCaseMappingWhateverTheLocale) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"notas", "NOTAS"}, {"Música", "MÚSICA"},     {"straße", "STRASSE"},
        {"ﬁo", "FIO"},      {"istanbul", "ISTANBUL"}, {"ǆ", "Ǆ"},
        {"", ""},           {"🧩 ok", "🧩 OK"},   {"ΐ", "\u0399\u0308\u0301"},
    };
    const icu::Locale previous = icu::Locale::getDefault();
    for (const char* locale : {"en_US", "tr_TR", "lt"}) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        ASSERT_TRUE(U_SUCCESS(status));
        for (const auto& c : cases) {
            EXPECT_EQ(foundation::uppercased(c.text), c.expected) << locale << " " << c.text;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previous, status);
}

}  // namespace
