/*
 * Answers both questions by linear search for an exact, case-sensitive match, so an empty list
 * grants nothing.
 */
#include "platform/foundation/Entitlements.h"

#include <algorithm>

namespace foundation {

bool Entitlements::grants(std::string_view key) const {
    return std::ranges::find(granted, key) != granted.end();
}

bool Entitlements::isMemberOf(std::string_view group) const {
    return std::ranges::find(applicationGroups, group) != applicationGroups.end();
}

}  // namespace foundation
