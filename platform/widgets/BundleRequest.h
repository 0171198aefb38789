#pragma once

#include "platform/foundation/CommandError.h"
#include "platform/widgets/Timeline.h"
#include "platform/widgets/WidgetRenderer.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace widgetkit {

// One request to the extension, read from its command line.
struct BundleRequest {
    std::string command;  // configurations, timeline, snapshot, placeholder, render
    std::string kind;
    TimelineProviderContext context;

    // render only
    RenderRequest render;
    std::optional<std::string> entryFile;  // draw this entry instead of the provider's
    std::optional<std::string> entryText;  // the same, given as JSON text
    std::string output;                    // file to write, "-" for standard output
};

// How an extension names itself and its widgets to people, in its usage text and error lines.
// The extension says; the kit knows no names of its own.
struct BundleNames {
    std::string program;      // the executable's name, which begins every error line
    std::string exampleKind;  // a widget kind of the extension, shown where a kind is missing
    std::string version;      // what --version prints after the program's name
};

// The commands the system asks an extension, in the order the usage lists them.
inline constexpr std::string_view bundleRequestCommands[] = {"configurations", "timeline",
                                                             "snapshot", "placeholder", "render"};

// The usage of the system's requests, one line per command, each starting with the program.
std::string bundleUsage(const BundleNames& names);

// Throws foundation::CommandError (usage) for arguments that are no valid request.
BundleRequest parseBundleRequest(std::span<const std::string> arguments, const BundleNames& names);

}  // namespace widgetkit
