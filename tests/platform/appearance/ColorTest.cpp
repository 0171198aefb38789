/*
 * Checks how colours resolve to RGBA values under a light, dark or unspecified appearance. Fixed
 * colours carry their components, while dynamic ones hold a provider that is called on resolving,
 * and opacity can be applied to both. Equality follows the same split: fixed colours compare by
 * value, dynamic ones by shared origin.
 */
#include "platform/appearance/Color.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

using ui::Appearance;
using ui::AppearanceName;
using ui::Color;
using ui::RGBA;

TEST(Appearance, BestMatchFindsOnlyTheAppearancesOwnName) {
    const std::initializer_list<AppearanceName> both = {AppearanceName::aqua,
                                                        AppearanceName::darkAqua};
    EXPECT_EQ(ui::bestMatch(Appearance::light, both), AppearanceName::aqua);
    EXPECT_EQ(ui::bestMatch(Appearance::dark, both), AppearanceName::darkAqua);
    EXPECT_EQ(ui::bestMatch(Appearance::unspecified, both), std::nullopt);
    // There is no falling back to the nearest name: a dark appearance offered only aqua gets
    // nothing, not aqua.
    EXPECT_EQ(ui::bestMatch(Appearance::dark, {AppearanceName::aqua}), std::nullopt);
}

TEST(Color, FixedColoursResolveAlikeInEveryAppearance) {
    Color color = Color::sRGB(0.2, 0.4, 0.6, 0.8);
    for (Appearance appearance : {Appearance::light, Appearance::dark, Appearance::unspecified}) {
        EXPECT_EQ(color.resolve(appearance), (RGBA{0.2, 0.4, 0.6, 0.8}));
    }
    EXPECT_FALSE(color.isDynamic());
}

TEST(Color, ComponentsOutsideTheUnitRangeAreClamped) {
    EXPECT_EQ(Color::sRGB(-1, 2, 0.5, 3).resolve(Appearance::light), (RGBA{0, 1, 0.5, 1}));
    // NaN passes no ordinary range comparison, so it needs a case of its own; it ends as 0. The
    // omitted fourth argument shows that alpha defaults to 1.
    EXPECT_EQ(Color::sRGB(NAN, 0, 0).resolve(Appearance::light), (RGBA{0, 0, 0, 1}));
}

TEST(Color, OpacityMultiplies) {
    EXPECT_DOUBLE_EQ(Color::black().opacity(0.12).resolve(Appearance::light).alpha, 0.12);
    EXPECT_DOUBLE_EQ(Color::black().opacity(0.5).opacity(0.5).resolve(Appearance::light).alpha,
                     0.25);
    // The result is held to the unit range as well: 1 times 7 gives 1, and the negative factor
    // below gives 0.
    EXPECT_DOUBLE_EQ(Color::black().opacity(7).resolve(Appearance::light).alpha, 1);
    EXPECT_DOUBLE_EQ(Color::black().opacity(-1).resolve(Appearance::light).alpha, 0);
}

TEST(Color, DynamicColoursAskTheirProviderAtEveryResolution) {
    std::atomic<int> calls = 0;
    Color color = Color::dynamic([&calls](Appearance appearance) {
        ++calls;
        return appearance == Appearance::dark ? RGBA{1, 1, 1, 1} : RGBA{0, 0, 0, 1};
    });
    EXPECT_EQ(color.resolve(Appearance::light), (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(color.resolve(Appearance::dark), (RGBA{1, 1, 1, 1}));
    // Applying opacity keeps the colour dynamic: the provider still picks white for dark, and the
    // factor is then applied to its alpha. This is the third provider call counted below, so
    // creating and copying colours must not call it.
    EXPECT_EQ(color.opacity(0.5).resolve(Appearance::dark), (RGBA{1, 1, 1, 0.5}));
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(color.isDynamic());
}

TEST(Color, DynamicColoursAreEqualOnlyToTheirCopies) {
    auto provider = [](Appearance) { return RGBA{0, 0, 0, 1}; };
    Color a = Color::dynamic(provider);
    Color copy = a;
    EXPECT_EQ(a, copy);
    // The same lambda wrapped a second time makes a different colour, since equality does not look
    // into the provider.
    EXPECT_NE(a, Color::dynamic(provider));
    EXPECT_NE(a, a.opacity(0.5));
    EXPECT_NE(a, Color::black());  // same value in every appearance, still not the same colour
    EXPECT_EQ(Color::sRGB(0, 0, 0), Color::black());
    // Holds for a repeated call too, so code may compare against a freshly obtained primary
    // colour.
    EXPECT_EQ(Color::primary(), Color::primary());
}

TEST(Color, BuiltInColours) {
    EXPECT_EQ(Color::black().resolve(Appearance::dark), (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(Color::white().resolve(Appearance::light), (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(Color::clear().resolve(Appearance::light).alpha, 0);
    EXPECT_EQ(Color().resolve(Appearance::light).alpha, 0);
}

}  // namespace
