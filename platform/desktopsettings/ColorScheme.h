#pragma once

#include <glib.h>

#include <optional>
#include <string_view>

// The desktop's light or dark preference, as the settings portal and GNOME state it, and the
// one appearance the widgets take from them.
namespace desktop {

enum class ColorScheme {
    noPreference,
    preferDark,
    preferLight,
};

// What the widgets are drawn in.
enum class Appearance {
    light,
    dark,
};

// Where the appearance in force was decided.
enum class AppearanceSource {
    portal,    // the settings portal's org.freedesktop.appearance color-scheme
    gnome,     // GNOME's org.gnome.desktop.interface color-scheme
    fallback,  // the caller's own setting: the desktop says nothing or has no preference
};

// The portal's color-scheme value: a uint32 inside one variant (ReadOne, SettingChanged) or two
// (Read on older portals). 0 is no preference, 1 dark, 2 light; a number the portal may learn
// later counts as no preference. Nothing when the value has another shape.
std::optional<ColorScheme> portalColorScheme(GVariant* value);

// GNOME's color-scheme nick: 'default', 'prefer-dark' or 'prefer-light'; another nick counts as
// no preference.
ColorScheme gnomeColorScheme(std::string_view nick);

struct ResolvedAppearance {
    Appearance appearance;
    AppearanceSource source;

    bool operator==(const ResolvedAppearance&) const = default;
};

// The first source that prefers light or dark, in this order: portal, GNOME, the caller's own
// setting. A source that is missing or has no preference is passed over.
ResolvedAppearance resolveAppearance(std::optional<ColorScheme> portal,
                                     std::optional<ColorScheme> gnome, Appearance fallback);

// "light" or "dark".
std::string_view appearanceName(Appearance appearance);
// "portal", "gnome" or "fallback".
std::string_view appearanceSourceName(AppearanceSource source);
std::optional<Appearance> appearanceNamed(std::string_view name);

}  // namespace desktop
