#include "platform/foundation/FileManager.h"

#include <cstdlib>

#include "platform/foundation/Entitlements.h"

namespace foundation {
namespace {

// An environment value that names an absolute folder; relative or empty values are ignored,
// as the XDG base directory rules ask.
std::optional<std::filesystem::path> absoluteFolderFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> dataHome() {
    if (auto xdg = absoluteFolderFromEnvironment("XDG_DATA_HOME")) {
        return xdg;
    }
    if (auto home = absoluteFolderFromEnvironment("HOME")) {
        return *home / ".local" / "share";
    }
    return std::nullopt;
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<std::filesystem::path> containerURLForSecurityApplicationGroupIdentifier(
    std::string_view groupIdentifier) {
    if (!isPlainName(groupIdentifier) || !processEntitlements().isMemberOf(groupIdentifier)) {
        return std::nullopt;
    }
    auto home = dataHome();
    if (!home) {
        return std::nullopt;
    }
    return *home / "group-containers" / groupIdentifier;
}

}  // namespace foundation
