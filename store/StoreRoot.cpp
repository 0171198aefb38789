/*
 * Resolves the group folder through the platform, using the group identifier that the build
 * supplies.
 */
#include "platform/foundation/FileManager.h"
#include "store/Store.h"
#include "tavrinel/BuildIdentity.h"

namespace tavrinel::Store {

std::optional<std::filesystem::path> root() {
    return foundation::containerURLForSecurityApplicationGroupIdentifier(build::appGroupIdentifier);
}

}  // namespace tavrinel::Store
