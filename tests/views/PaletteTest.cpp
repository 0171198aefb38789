/*
 * Checks that colour text is parsed strictly and that a colour built from two values resolves to
 * the right one for an appearance. Results are resolved and packed back into 0xRRGGBB, so
 * expectations read like the hex text that went in. Rejected text is told by the caller's fallback
 * coming back unchanged.
 */
#include "views/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using tavrinel::colorFromHex;
using ui::Appearance;
using ui::Color;

// The colour as 0xRRGGBB, and whether it is opaque.
std::uint32_t rgb(const Color& color, Appearance appearance = Appearance::light) {
    ui::RGBA value = color.resolve(appearance);
    // Rounds because a byte divided by 255 and multiplied back may land just under the whole
    // number, and a plain cast would then lose one.
    auto byte = [](double component) {
        return static_cast<std::uint32_t>(std::lround(component * 255));
    };
    EXPECT_EQ(value.alpha, 1);
    return byte(value.red) << 16 | byte(value.green) << 8 | byte(value.blue);
}

// Half of 255 is 127.5, not a whole byte, so no accepted text can give this colour by chance.
const Color& fallback() {
    static const Color color = Color::sRGB(0.5, 0.5, 0.5);
    return color;
}

TEST(ColorFromHex, AcceptsExactlyHashAndSixHexDigits) {
    struct Case {
        std::string name;
        std::optional<std::string> text;
        std::optional<std::uint32_t> expected;  // absent: the fallback
    };
    // A sign may stand in for the first digit: -abcde gives 0x1000000 - 0x0ABCDE = 0xF54322, the
    // low 24 bits. The text with a NUL passes its length of 7, since a string built from the bare
    // literal would stop at the NUL.
    const std::vector<Case> cases = {
        {"lower-case digits", "#2747c8", 0x2747C8},
        {"upper-case digits", "#2747C8", 0x2747C8},
        {"mixed case", "#aBcDeF", 0xABCDEF},
        {"black", "#000000", 0x000000},
        {"white", "#ffffff", 0xFFFFFF},
        {"plus sign in place of the first digit", "#+abcde", 0x0ABCDE},
        {"minus sign takes the two's complement", "#-00001", 0xFFFFFF},
        {"minus sign, larger value", "#-abcde", 0xF54322},
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"three digits", "#abc", std::nullopt},
        {"eight digits", "#2747c8ff", std::nullopt},
        {"no hash", "2747c8", std::nullopt},
        {"six digits without hash but seven characters", "2747c8a", std::nullopt},
        {"leading space", " #2747c8", std::nullopt},
        {"trailing space", "#2747c8 ", std::nullopt},
        {"letter beyond f", "#2747g8", std::nullopt},
        {"space inside", "#2747 8", std::nullopt},
        {"0x prefix", "#0x47c8", std::nullopt},
        {"sign alone in the middle", "#27-7c8", std::nullopt},
        {"two signs", "#+-1234", std::nullopt},
        {"another leading character", "$2747c8", std::nullopt},
        // Seven user-perceived characters, though more bytes: the accent is not a digit.
        {"combining accent on a digit", "#2747c8\xCC\x81", std::nullopt},
        {"hash with a combining accent",
         "#\xCC\x81"
         "2747c8",
         std::nullopt},
        // Seven bytes, six characters: CR LF is one character.
        {"CR LF", "#2747\r\n", std::nullopt},
        {"full-width digits",
         "#\xEF\xBC\x92\xEF\xBC\x97\xEF\xBC\x94\xEF\xBC\x97\xEF\xBD\x83\xEF\xBC\x98", std::nullopt},
        {"not UTF-8", "#2747c\xFF", std::nullopt},
        {"NUL inside", std::string("#274\0c8", 7), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string_view> text;
        // Absent text must stay distinct from empty text. The view points into the case, which
        // outlives the call.
        if (c.text) {
            text = *c.text;
        }
        Color color = colorFromHex(text, fallback());
        if (c.expected) {
            EXPECT_FALSE(color.isDynamic());
            EXPECT_EQ(rgb(color, Appearance::light), *c.expected);
            EXPECT_EQ(rgb(color, Appearance::dark), *c.expected);  // fixed, whatever the appearance
        } else {
            EXPECT_EQ(color, fallback());
        }
    }
}

// This fallback differs between light and dark, so equality shows that it comes back whole, not
// resolved to one appearance.
TEST(ColorFromHex, FallsBackToAnAdaptiveColourUnchanged) {
    EXPECT_EQ(colorFromHex("red", tavrinel::cobalt()), tavrinel::cobalt());
}

// The six bytes all differ, so a swapped channel or appearance shows up: 0x010203 must give 1, 2
// and 3 over 255.
TEST(Palette, AdaptiveSplitsTheBytesOfEachValue) {
    Color color = tavrinel::adaptive(0x010203, 0xFEFDFC);
    EXPECT_EQ(color.resolve(Appearance::light), (ui::RGBA{1 / 255.0, 2 / 255.0, 3 / 255.0, 1}));
    EXPECT_EQ(color.resolve(Appearance::dark),
              (ui::RGBA{254 / 255.0, 253 / 255.0, 252 / 255.0, 1}));
    // An appearance that is neither light nor dark gets the light value.
    EXPECT_EQ(color.resolve(Appearance::unspecified), color.resolve(Appearance::light));
}

}  // namespace
