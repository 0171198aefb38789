#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace foundation {

// The shared container of an application group. Off the platform it lives at
// ${XDG_DATA_HOME:-$HOME/.local/share}/group-containers/<group>/.
//
// Absent when the running program's entitlements do not list the group, or when no data
// folder can be found. The folder is neither created nor checked for existence.
std::optional<std::filesystem::path> containerURLForSecurityApplicationGroupIdentifier(
    std::string_view groupIdentifier);

}  // namespace foundation
