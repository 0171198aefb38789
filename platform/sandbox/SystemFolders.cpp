#include "platform/sandbox/SystemFolders.h"

#include "platform/sandbox/LeakChecker.h"

#ifdef SANDBOX_LEAK_CHECKED
#include <sanitizer/common_interface_defs.h>
#endif

#include <cstdlib>
#include <string_view>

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

std::vector<std::filesystem::path> leakCheckerReadablePaths() {
#ifdef SANDBOX_LEAK_CHECKED
    // /proc/self is resolved when the rule is made: it holds this process's folder, no other's.
    std::vector<std::filesystem::path> paths{"/proc/self"};
    for (const char* variable : {"ASAN_OPTIONS", "LSAN_OPTIONS"}) {
        const char* options = std::getenv(variable);
        std::string_view rest = options ? options : "";
        while (!rest.empty()) {
            auto end = rest.find_first_of(": ");
            std::string_view option = rest.substr(0, end);
            constexpr std::string_view key = "suppressions=";
            if (option.starts_with(key) && option.size() > key.size()) {
                paths.emplace_back(option.substr(key.size()));
            }
            rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
        }
    }
    return paths;
#else
    return {};
#endif
}

std::vector<std::filesystem::path> leakCheckerExecutables() {
#ifdef SANDBOX_LEAK_CHECKED
    std::error_code error;
    if (const char* named = std::getenv("ASAN_SYMBOLIZER_PATH"); named && *named) {
        return {std::filesystem::canonical(named, error)};
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        auto end = rest.find(':');
        auto candidate = std::filesystem::path(rest.substr(0, end)) / "llvm-symbolizer";
        if (auto resolved = std::filesystem::canonical(candidate, error); !error) {
            return {resolved};
        }
        rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
    }
#endif
    return {};
}

void startLeakCheckerSymbolizer() {
#ifdef SANDBOX_LEAK_CHECKED
    // Naming any address of this program starts the symbolizer, which then stays for the rest
    // of the process.
    char name[128];
    __sanitizer_symbolize_pc(reinterpret_cast<void*>(&startLeakCheckerSymbolizer), "%f", name,
                             sizeof name);
#endif
}

}  // namespace sandbox
