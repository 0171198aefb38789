#include "platform/foundation/FileManager.h"

#include "platform/foundation/Entitlements.h"

#include <cstdlib>
#include <string>

namespace foundation {
namespace {

// An environment value that names an absolute folder; relative or empty values are ignored,
// as the XDG base directory rules ask.
const char* absoluteFolderFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// Built as text: this runs on every store request, and path arithmetic costs allocations.
std::optional<std::string> dataHome() {
    if (const char* xdg = absoluteFolderFromEnvironment("XDG_DATA_HOME")) {
        return std::string(xdg);
    }
    if (const char* home = absoluteFolderFromEnvironment("HOME")) {
        return std::string(home) + "/.local/share";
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
    auto folder = dataHome();
    if (!folder) {
        return std::nullopt;
    }
    if (!folder->ends_with('/')) {
        folder->push_back('/');
    }
    folder->append("group-containers/").append(groupIdentifier);
    return std::filesystem::path(std::move(*folder));
}

}  // namespace foundation
