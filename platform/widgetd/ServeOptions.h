#pragma once

#include "platform/widgetd/WidgetHost.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace widgetd {

// Thrown for a bad `serve` command line.
struct OptionsError {
    std::string message;
};

// The host's options from `serve`'s command line and the user's folders (XDG): placements in
// the configuration folder, pictures in the cache, the log in the state folder.
// `executable` is widgetd's own path, from which the bundle's extension is found.
HostOptions serveOptions(std::span<const std::string> arguments,
                         const std::filesystem::path& executable);

// Where the log goes.
std::filesystem::path logPath();

// The extension of the application bundle that holds `executable` in one of its
// Contents/<folder>/: the program of the first Contents/PlugIns/<name>.appex, named <name>.
std::optional<std::filesystem::path> bundledExtension(const std::filesystem::path& executable);

}  // namespace widgetd
