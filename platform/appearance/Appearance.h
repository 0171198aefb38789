#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

namespace ui {

// The look a render is made for. It reaches colours only when they are resolved, so one view
// tree can be drawn in either appearance without being rebuilt.
enum class Appearance {
    light,
    dark,
    unspecified,  // neither light nor dark: matches no appearance name
};

// The names an appearance can be matched against, as a dynamic colour asks for them.
enum class AppearanceName {
    aqua,      // the light appearance
    darkAqua,  // the dark appearance
};

// The name among `candidates` that best fits `appearance`, or nothing when none fits. A light
// appearance fits only aqua, a dark one only darkAqua, an unspecified one neither.
std::optional<AppearanceName> bestMatch(Appearance appearance,
                                        std::initializer_list<AppearanceName> candidates);

// "light", "dark" or "unspecified".
std::string_view appearanceName(Appearance appearance);

}  // namespace ui
