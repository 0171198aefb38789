/*
 * Walks down from base one component at a time, creating and opening each inside the descriptor of
 * the folder before it, so a path already walked is not looked up again. The descriptor reached
 * last is returned, and pathThrough turns it into a path for calls that take no descriptor.
 */
#include "platform/widgetd/OwnFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace widgetd {

std::variant<foundation::FileDescriptor, std::string> openOwnFolder(
    const std::filesystem::path& base, const std::filesystem::path& relative) {
    std::error_code ignored;
    std::filesystem::create_directories(base, ignored);
    foundation::FileDescriptor folder(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return "não consegui abrir " + base.string() + ": " + std::strerror(errno);
    }
    std::filesystem::path reached = base;
    for (const auto& component : relative) {
        const std::string name = component.string();
        if (name.empty()) {
            continue;  // a trailing separator
        }
        if (name == "." || name == ".." || name == "/") {
            return "pasta inválida: " + (base / relative).string();
        }
        reached /= component;
        // A name already there passes, whatever it is; the openat below accepts it only if it is a
        // real folder.
        if (::mkdirat(folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
            return "não consegui criar " + reached.string() + ": " + std::strerror(errno);
        }
        foundation::FileDescriptor next(
            ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            // Kept before fstatat, which may overwrite errno and only serves to name a link in the
            // message.
            const int error = errno;
            struct stat status {};
            if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(status.st_mode)) {
                return reached.string() +
                       " é um link simbólico; o widgetd não escreve através dele (troque-o por "
                       "uma pasta)";
            }
            return "não consegui abrir " + reached.string() + ": " + std::strerror(error);
        }
        folder = std::move(next);
    }
    return folder;
}

std::filesystem::path pathThrough(const foundation::FileDescriptor& folder) {
    // Holds only in this process and while folder stays open.
    return "/proc/self/fd/" + std::to_string(folder.get());
}

}  // namespace widgetd
