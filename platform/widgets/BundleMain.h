#pragma once

#include "platform/intents/IntentRegistry.h"
#include "platform/widgets/BundleRequest.h"
#include "platform/widgets/WidgetConfiguration.h"
#include "platform/widgets/WidgetRenderer.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace widgetkit {

// The widgets an extension offers. Evaluated anew for every request and dropped once that
// request is answered, so what a configuration shows always reflects the moment of the request,
// and whatever the body reads for a request (and its configurations capture) lives exactly as
// long as that request.
using WidgetBundleBody = std::function<std::vector<WidgetConfiguration>()>;

// What one request answers: JSON text for configurations, timelines, snapshots and
// placeholders; a drawn widget for a render.
struct BundleAnswer {
    nlohmann::ordered_json json;
    std::optional<RenderedWidget> picture;
};

// A command of the extension's own, beside the system's requests, for people and tools rather
// than for the system: it gets the words after its name, answers on `out` and returns the exit
// status. It reports a bad request, or one it cannot carry out, by throwing
// foundation::CommandError; its line then begins with the program's and the command's names.
struct BundleCommand {
    std::string name;
    std::function<int(std::span<const std::string> arguments, std::ostream& out)> run;
    std::string synopsis;  // the words after the program's name in the usage, for example
                           // "validate [--json]"
};

// An extension's command line: its names, its widgets, the intents it performs (none without a
// registry) and its own commands.
struct BundleProgram {
    BundleNames names;
    WidgetBundleBody body;
    const appintents::IntentRegistry* intents = nullptr;
    std::span<const BundleCommand> commands;
};

// Answers one parsed request; every way of asking the extension comes through here. Throws
// foundation::CommandError: usage when the request names what the bundle does not offer,
// failure when it cannot be carried out.
BundleAnswer answerRequest(const WidgetBundleBody& body, const BundleRequest& request);

// The extension's entry point: answers the system's requests, given as one-shot commands
// (`timeline <kind>`, `snapshot <kind> [--preview]`, `placeholder <kind>`, each with an optional
// `--family small|medium|large`; `perform <intent> --<parameter> <value>...` for the program's
// intents), or as a stream of requests after `serve` (see ServeLoop.h); or runs one of the
// program's own commands named by the first word. Prints compact JSON on `out` and returns 0;
// a request that cannot be answered prints one line on `err`, "<program>: <message>", and
// returns the error's exit status: 2 for a bad request, 1 for one that could not be carried out.
// `--help` (or `-h`) prints the usage on `out` and `--version` the program's name and version,
// both ending with 0.
int bundleMain(const BundleProgram& program, std::span<const std::string> arguments,
               std::ostream& out, std::ostream& err);

// The usage of the whole command line: the system's requests, `perform` when the program has
// intents, `serve`, the program's own commands, `--help` and `--version`; one line each.
std::string programUsage(const BundleProgram& program);

int bundleMain(const BundleProgram& program, int argc, char** argv);

// main() for a widget bundle type with a `body()` member and a static `names()`, the
// extension's intents and its own commands.
template <typename Bundle>
int main(int argc, char** argv, const appintents::IntentRegistry* intents = nullptr,
         std::span<const BundleCommand> commands = {}) {
    const BundleProgram program{
        .names = Bundle::names(),
        .body = [] { return Bundle{}.body(); },
        .intents = intents,
        .commands = commands,
    };
    return bundleMain(program, argc, argv);
}

}  // namespace widgetkit
