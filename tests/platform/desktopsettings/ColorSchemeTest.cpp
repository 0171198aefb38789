#include "platform/desktopsettings/ColorScheme.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using desktop::Appearance;
using desktop::AppearanceSource;
using desktop::ColorScheme;

struct PortalValueCase {
    const char* text;  // GVariant text format
    std::optional<ColorScheme> expected;
};

// The shapes the portal's value arrives in: bare, in one variant (ReadOne, SettingChanged), in
// two (Read on older portals), and shapes that are not a colour scheme at all.
TEST(PortalColorScheme, ReadsTheValueInEveryWrappingThePortalsUse) {
    const PortalValueCase cases[] = {
        {"uint32 0", ColorScheme::noPreference},
        {"uint32 1", ColorScheme::preferDark},
        {"uint32 2", ColorScheme::preferLight},
        {"uint32 7", ColorScheme::noPreference},
        {"<uint32 1>", ColorScheme::preferDark},
        {"<<uint32 2>>", ColorScheme::preferLight},
        {"<<<uint32 1>>>", std::nullopt},
        {"<'prefer-dark'>", std::nullopt},
        {"<int32 1>", std::nullopt},
        {"<(uint32 1,)>", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        GVariant* value =
            g_variant_ref_sink(g_variant_parse(nullptr, text, nullptr, nullptr, nullptr));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(desktop::portalColorScheme(value), expected);
        g_variant_unref(value);
    }
}

TEST(GnomeColorScheme, UnknownNicksHaveNoPreference) {
    EXPECT_EQ(desktop::gnomeColorScheme("prefer-dark"), ColorScheme::preferDark);
    EXPECT_EQ(desktop::gnomeColorScheme("prefer-light"), ColorScheme::preferLight);
    EXPECT_EQ(desktop::gnomeColorScheme("default"), ColorScheme::noPreference);
    EXPECT_EQ(desktop::gnomeColorScheme("Prefer-Dark"), ColorScheme::noPreference);
}

struct PrecedenceCase {
    std::optional<ColorScheme> portal;
    std::optional<ColorScheme> gnome;
    Appearance fallback;
    desktop::ResolvedAppearance expected;
};

TEST(ResolveAppearance, FirstSourceWithAPreferenceWins) {
    constexpr auto none = std::nullopt;
    const PrecedenceCase cases[] = {
        // The portal outranks GNOME and the fallback, in both directions.
        {ColorScheme::preferDark,
         ColorScheme::preferLight,
         Appearance::light,
         {Appearance::dark, AppearanceSource::portal}},
        {ColorScheme::preferLight,
         ColorScheme::preferDark,
         Appearance::dark,
         {Appearance::light, AppearanceSource::portal}},
        // No preference, or no portal, falls through to GNOME.
        {ColorScheme::noPreference,
         ColorScheme::preferDark,
         Appearance::light,
         {Appearance::dark, AppearanceSource::gnome}},
        {none,
         ColorScheme::preferLight,
         Appearance::dark,
         {Appearance::light, AppearanceSource::gnome}},
        // Neither says anything: the caller's own setting, light or dark.
        {ColorScheme::noPreference,
         ColorScheme::noPreference,
         Appearance::dark,
         {Appearance::dark, AppearanceSource::fallback}},
        {none, none, Appearance::light, {Appearance::light, AppearanceSource::fallback}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(desktop::resolveAppearance(row.portal, row.gnome, row.fallback), row.expected)
            << "portal " << (row.portal ? static_cast<int>(*row.portal) : -1) << ", gnome "
            << (row.gnome ? static_cast<int>(*row.gnome) : -1);
    }
}

}  // namespace
