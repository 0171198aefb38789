#pragma once

#include <span>
#include <string>
#include <vector>

namespace widgetd::desktop {

// How the widget windows present themselves to the window manager.
enum class WindowLayer {
    desktop,  // window type desktop: what desktop widgets are
    below,    // a normal window kept below the others, for window managers that hide the above
};

struct DesktopOptions {
    bool enabled = false;  // `serve --desktop`
    WindowLayer layer = WindowLayer::desktop;
};

// Takes the desktop's options (`--desktop`, `--desktop-layer desktop|below`) out of `serve`'s
// arguments and returns the rest; throws OptionsError for a bad one.
std::vector<std::string> takeDesktopOptions(std::span<const std::string> arguments,
                                            DesktopOptions& options);

}  // namespace widgetd::desktop
