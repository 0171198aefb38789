#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace widgetd {

// Opens `url` in the user's browser (the default handler of its scheme) and waits up to `grace`
// for that program to fail. Returns why it did not start: no browser configured, one that
// cannot be run, or one that ended with a failure status within `grace`. A browser that hands the
// page to a running one and ends with 0, or that still runs after `grace`, has started.
std::optional<std::string> openInBrowser(const std::string& url, std::chrono::milliseconds grace);

}  // namespace widgetd
