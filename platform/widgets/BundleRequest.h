#pragma once

#include "platform/widgets/Timeline.h"
#include "platform/widgets/WidgetRenderer.h"

#include <optional>
#include <span>
#include <string>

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

// A request that cannot be answered: one line for the caller, exit status 2.
struct UsageError {
    std::string message;
};

inline constexpr std::string_view bundleUsage =
    "uso: TavrinelWidgets configurations | timeline <tipo> | snapshot <tipo> [--preview]"
    " | placeholder <tipo> [--family small|medium|large]"
    " | render <tipo> --family small|medium|large [--appearance light|dark] [--scale 1|2|3]"
    " [--preview] [--entry ARQUIVO] --format png|svg|tree -o SAÍDA"
    " | perform <intent> [--<parâmetro> <valor>]...";

// Throws UsageError.
BundleRequest parseBundleRequest(std::span<const std::string> arguments);

}  // namespace widgetkit
