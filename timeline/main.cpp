/*
 * Starts the extension by handing the widget bundle, the intent registry and one extra command,
 * "validate", to the widget platform's own main, whose result becomes the exit code.
 */
#include "intents/Intents.h"
#include "platform/widgets/BundleMain.h"
#include "timeline/TavrinelWidgetBundle.h"
#include "validation/ValidateCommand.h"

#include <array>

int main(int argc, char** argv) {
    const std::array<widgetkit::BundleCommand, 1> commands{
        widgetkit::BundleCommand{"validate", tavrinel::validation::validateCommand}};
    return widgetkit::main<tavrinel::TavrinelWidgetBundle>(argc, argv, &tavrinel::intentRegistry(),
                                                           commands);
}
