#include "platform/widgetd/Quoted.h"

#include <gtest/gtest.h>

namespace widgetd {
namespace {

TEST(Quoted, EscapesAndCutsWhatItQuotes) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string quoted;
    };
    const Case cases[] = {
        {"tavrinel.slot.1", 64, R"("tavrinel.slot.1")"},
        {"", 64, R"("")"},
        {"a\"b\\c", 64, R"("a\"b\\c")"},
        {"linha\nnova\ttab\x01\x7f", 64, R"("linha\nnova\ttab\x01\x7F")"},
        // UTF-8 stays readable; bytes that are not UTF-8 (a lone continuation, an overlong
        // slash, a surrogate) are escaped one by one.
        {"céu ☀", 64, R"("céu ☀")"},
        {"a\x80z\xC0\xAF\xED\xA0\x80", 64, R"("a\x80z\xC0\xAF\xED\xA0\x80")"},
        {"\xE2\x98", 64, R"("\xE2\x98")"},
        // The limit counts characters: exactly at it nothing is cut, one past it is.
        {"abcd", 4, R"("abcd")"},
        {"abcde", 4, R"("abcd"… (5 bytes))"},
        {"ééééé", 4, R"("éééé"… (10 bytes))"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(quotedPrefix(test.text, test.limit), test.quoted) << test.text;
    }
}

TEST(Quoted, AHugeArgumentIsNotEchoed) {
    const std::string huge(10 * 1024 * 1024, 'x');
    const std::string text = quotedPrefix(huge);
    EXPECT_LT(text.size(), 100u);
    EXPECT_NE(text.find("10485760 bytes"), std::string::npos);
}

}  // namespace
}  // namespace widgetd
