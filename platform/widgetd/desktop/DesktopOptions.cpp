/*
 * Sorts `serve`'s arguments in one pass from left to right: the desktop's own options change the
 * caller's struct, and everything else is returned in its original order.
 */
#include "platform/widgetd/desktop/DesktopOptions.h"

#include "platform/widgetd/ServeOptions.h"

namespace widgetd::desktop {

// Fields the arguments don't name keep the value they came in with, and of several --desktop-layer
// options the last one wins.
std::vector<std::string> takeDesktopOptions(std::span<const std::string> arguments,
                                            DesktopOptions& options) {
    std::vector<std::string> rest;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--desktop") {
            options.enabled = true;
        } else if (argument == "--desktop-layer") {
            if (index + 1 >= arguments.size()) {
                throw OptionsError{"falta o valor de --desktop-layer"};
            }
            const std::string& value = arguments[++index];
            if (value == "desktop") {
                options.layer = WindowLayer::desktop;
            } else if (value == "below") {
                options.layer = WindowLayer::below;
            } else {
                throw OptionsError{"camada desconhecida: " + value + " (desktop ou below)"};
            }
        } else {
            rest.push_back(argument);
            // Another option's value is never taken for one of ours.
            if (argument.starts_with("--") && index + 1 < arguments.size()) {
                // Given `--x --desktop`, both words go to the rest: the second counts as the value
                // of `--x` and does not enable the desktop.
                rest.push_back(arguments[++index]);
            }
        }
    }
    return rest;
}

}  // namespace widgetd::desktop
