#include "intents/Intents.h"
#include "platform/widgets/BundleMain.h"
#include "timeline/ExtensionSandbox.h"
#include "timeline/TavrinelWidgetBundle.h"
#include "validation/ValidateCommand.h"

#include <array>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "serve") {
        // Serving, the extension lives on and reads whatever the plugins publish: it confines
        // itself first, while it is still alone and has read nothing. Quiet when the
        // confinement holds in full, as an extension should be.
        auto outcome = tavrinel::sandboxExtension();
        if (outcome.enforcement != sandbox::Enforcement::full) {
            std::cerr << tavrinel::TavrinelWidgetBundle::names().program << ": "
                      << sandbox::describe(outcome) << "\n";
        }
    }
    const std::array<widgetkit::BundleCommand, 1> commands{widgetkit::BundleCommand{
        "validate", tavrinel::validation::validateCommand, "validate [--json]"}};
    return widgetkit::main<tavrinel::TavrinelWidgetBundle>(argc, argv, &tavrinel::intentRegistry(),
                                                           commands);
}
