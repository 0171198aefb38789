#include "intents/CommandFile.h"

#include "platform/foundation/AtomicWrite.h"
#include "platform/foundation/CreateDirectory.h"
#include "platform/foundation/OpenBeneath.h"
#include "store/Store.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <charconv>
#include <cmath>

namespace tavrinel {

std::optional<std::string> commandFileBody(std::string_view plugin, std::string_view action,
                                           foundation::Date at) {
    // The JSON writer would turn a non-finite number into null without complaint; the host
    // needs a number, so such a request is refused like any other unwritable value.
    if (!std::isfinite(at.timeIntervalSince1970)) {
        return std::nullopt;
    }
    nlohmann::json object = {
        {"plugin", std::string(plugin)},
        {"action", std::string(action)},
        {"at", at.timeIntervalSince1970},
    };
    try {
        // Compact, UTF-8 kept as is, and the strict handler refuses invalid UTF-8 instead of
        // writing it through or replacing it.
        return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
}

std::string commandFileName(foundation::Date at, const foundation::UUID& uuid) {
    // std::to_chars never consults the locale, unlike printf, whose "%.3f" writes a comma
    // under a Portuguese locale.
    char seconds[400];
    auto result = std::to_chars(std::begin(seconds), std::end(seconds), at.timeIntervalSince1970,
                                std::chars_format::fixed, 3);
    std::string name(seconds, result.ptr);
    name += '-';
    name += uuid.uuidString();
    name += ".json";
    return name;
}

}  // namespace tavrinel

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
