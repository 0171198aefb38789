#include "platform/foundation/AtomicWrite.h"
#include "platform/foundation/CreateDirectory.h"
#include "platform/foundation/OpenBeneath.h"
#include "store/CommandFile.h"
#include "store/Store.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tavrinel::Store {

namespace {

// The actions folder of the group container, created when missing. The container itself may be
// reached through symbolic links; `actions` must lie inside it, so a link that leads out (or a
// folder moved out meanwhile) gets nothing written.
foundation::FileDescriptor openActionsFolder(const std::filesystem::path& groupFolder) {
    // Usually there already. When creation fails, opening below fails and says so.
    (void)foundation::createDirectoryWithIntermediates(groupFolder);
    foundation::FileDescriptor container(
        ::open(groupFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!container) {
        return {};
    }
    // mkdirat never follows a link in the name it creates.
    (void)::mkdirat(container.get(), "actions", 0777);
    return foundation::openBeneath(container.get(), "actions", O_PATH | O_DIRECTORY);
}

}  // namespace

void send(std::string_view plugin, std::string_view action) noexcept {
    try {
        auto groupFolder = root();
        if (!groupFolder) {
            return;
        }
        auto folder = openActionsFolder(*groupFolder);
        if (!folder) {
            return;
        }

        auto body = commandFileBody(plugin, action, foundation::Date::now());
        if (!body) {
            return;
        }
        foundation::Date named = foundation::Date::now();
        auto uuid = foundation::UUID::random();
        if (!uuid) {
            return;
        }
        (void)foundation::writeAtomically(folder.get(), commandFileName(named, *uuid), *body);
    } catch (const std::exception&) {
        // Only running out of memory gets here; the request is dropped like any failed write.
    }
}

}  // namespace tavrinel::Store
