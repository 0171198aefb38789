#pragma once

#include <string_view>
#include <vector>

namespace foundation {

// The entitlements signed into the running program. On the platform they come from the code
// signature; here each executable compiles its list in (tavrinel_entitlements() in CMake).
struct Entitlements {
    std::vector<std::string_view> granted;            // boolean entitlements set to true
    std::vector<std::string_view> applicationGroups;  // com.apple.security.application-groups

    bool grants(std::string_view key) const;
    bool isMemberOf(std::string_view group) const;
};

// Defined once per executable by its generated entitlement list.
const Entitlements& processEntitlements();

}  // namespace foundation
