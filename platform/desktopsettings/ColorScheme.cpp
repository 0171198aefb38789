/*
 * Turns what the two desktop sources say into one scheme type and picks a single appearance from
 * it. The portal's variant and GNOME's nick are parsed separately; resolveAppearance then takes
 * the parsed values in order and records which source decided. Nothing is stored between calls.
 */
#include "platform/desktopsettings/ColorScheme.h"

namespace desktop {

namespace {

// Older portals wrap the value of Read in a second variant; more than that is not a value.
constexpr int maximumVariantWraps = 2;

// Folds a missing scheme and an explicit noPreference into the same empty result, since an empty
// optional equals neither value compared here.
std::optional<Appearance> preferredAppearance(std::optional<ColorScheme> scheme) {
    if (scheme == ColorScheme::preferDark) {
        return Appearance::dark;
    }
    if (scheme == ColorScheme::preferLight) {
        return Appearance::light;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ColorScheme> portalColorScheme(GVariant* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    // An own reference lets each level be released alike below while the caller's stays untouched.
    GVariant* unwrapped = g_variant_ref(value);
    for (int wraps = 0;
         wraps < maximumVariantWraps && g_variant_is_of_type(unwrapped, G_VARIANT_TYPE_VARIANT);
         ++wraps) {
        // The inner value is taken before its wrapper is released. With uint32 1 inside two
        // variants the loop runs twice and ends at the number; a third wrapper would remain and
        // fail the uint32 test, giving nothing.
        GVariant* inner = g_variant_get_variant(unwrapped);
        g_variant_unref(unwrapped);
        unwrapped = inner;
    }
    std::optional<ColorScheme> scheme;
    if (g_variant_is_of_type(unwrapped, G_VARIANT_TYPE_UINT32)) {
        switch (g_variant_get_uint32(unwrapped)) {
            case 1:
                scheme = ColorScheme::preferDark;
                break;
            case 2:
                scheme = ColorScheme::preferLight;
                break;
            default:
                scheme = ColorScheme::noPreference;
                break;
        }
    }
    g_variant_unref(unwrapped);
    return scheme;
}

ColorScheme gnomeColorScheme(std::string_view nick) {
    if (nick == "prefer-dark") {
        return ColorScheme::preferDark;
    }
    if (nick == "prefer-light") {
        return ColorScheme::preferLight;
    }
    return ColorScheme::noPreference;
}

ResolvedAppearance resolveAppearance(std::optional<ColorScheme> portal,
                                     std::optional<ColorScheme> gnome, Appearance fallback) {
    // With the portal at noPreference, GNOME at preferDark and a light fallback, this test fails
    // and the result is dark from gnome.
    if (auto appearance = preferredAppearance(portal)) {
        return {*appearance, AppearanceSource::portal};
    }
    if (auto appearance = preferredAppearance(gnome)) {
        return {*appearance, AppearanceSource::gnome};
    }
    return {fallback, AppearanceSource::fallback};
}

std::string_view appearanceName(Appearance appearance) {
    return appearance == Appearance::dark ? "dark" : "light";
}

std::string_view appearanceSourceName(AppearanceSource source) {
    switch (source) {
        case AppearanceSource::portal:
            return "portal";
        case AppearanceSource::gnome:
            return "gnome";
        case AppearanceSource::fallback:
            break;
    }
    return "fallback";
}

std::optional<Appearance> appearanceNamed(std::string_view name) {
    if (name == "light") {
        return Appearance::light;
    }
    if (name == "dark") {
        return Appearance::dark;
    }
    return std::nullopt;
}

}  // namespace desktop
