#pragma once

#include <string>
#include <string_view>

namespace widgetd {

// What a person can do when no application opens links of `scheme`: run update-desktop-database
// on the applications folder whose desktop file claims the scheme (the desktop database was not
// brought up to date after installing), or install the application when no desktop file in the
// user's and the system's applications folders (XDG) claims it.
std::string schemeHandlerAdvice(std::string_view scheme);

}  // namespace widgetd
