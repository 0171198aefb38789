#include "platform/sandbox/SystemFolders.h"

namespace sandbox {

std::vector<std::filesystem::path> systemReadableFolders() {
    return {
        // Libraries, their plug-in modules (image loaders, character set converters) and the
        // dynamic loader's cache, which dlopen consults to find a library by name.
        "/lib",
        "/lib64",
        "/usr/lib",
        "/usr/lib64",
        "/usr/local/lib",
        "/etc/ld.so.cache",
        // Fonts, icons, time zones, locales and other architecture-independent data.
        "/usr/share",
        "/usr/local/share",
        // Fontconfig's system configuration and caches.
        "/etc/fonts",
        "/var/cache/fontconfig",
    };
}

}  // namespace sandbox
