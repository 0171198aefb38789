/*
 * Ties each widget family to its text name and its canvas size. One table serves both directions
 * of the name lookup, so a family's name reads back as that same family.
 */
#include "platform/widgets/WidgetFamily.h"

#include "platform/widgets/Environment.h"

#include <array>
#include <utility>

namespace widgetkit {
namespace {

constexpr std::array<std::pair<WidgetFamily, std::string_view>, 3> names{{
    {WidgetFamily::systemSmall, "systemSmall"},
    {WidgetFamily::systemMedium, "systemMedium"},
    {WidgetFamily::systemLarge, "systemLarge"},
}};

}  // namespace

std::string_view name(WidgetFamily family) {
    for (const auto& [candidate, text] : names) {
        if (candidate == family) {
            return text;
        }
    }
    return {};
}

// The match is exact, case included: "systemSmall" is found, "systemsmall" gives nullopt.
std::optional<WidgetFamily> familyNamed(std::string_view text) {
    for (const auto& [family, candidate] : names) {
        if (candidate == text) {
            return family;
        }
    }
    return std::nullopt;
}

ui::Size displaySize(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall:
            return {170, 170};
        case WidgetFamily::systemMedium:
            return {364, 170};
        case WidgetFamily::systemLarge:
            return {364, 382};
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast.
    return {};
}

}  // namespace widgetkit
