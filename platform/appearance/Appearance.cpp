/*
 * Maps an appearance to the one name that fits it, accepted only if the caller listed that name,
 * and to a text label. Both functions work from their arguments alone.
 */
#include "platform/appearance/Appearance.h"

#include <algorithm>

namespace ui {

std::optional<AppearanceName> bestMatch(Appearance appearance,
                                        std::initializer_list<AppearanceName> candidates) {
    std::optional<AppearanceName> wanted;
    switch (appearance) {
        case Appearance::light:
            wanted = AppearanceName::aqua;
            break;
        case Appearance::dark:
            wanted = AppearanceName::darkAqua;
            break;
        case Appearance::unspecified:
            return std::nullopt;
    }
    // Unspecified has already returned, so `wanted` is set here; a dark appearance with only aqua
    // listed gives nothing.
    if (std::find(candidates.begin(), candidates.end(), *wanted) == candidates.end()) {
        return std::nullopt;
    }
    return wanted;
}

std::string_view appearanceName(Appearance appearance) {
    switch (appearance) {
        case Appearance::light:
            return "light";
        case Appearance::dark:
            return "dark";
        case Appearance::unspecified:
            break;
    }
    return "unspecified";
}

}  // namespace ui
