#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrinel {

// The file `name` inside the `widgets` folder of the group container `root`. Names are used
// verbatim, so a solidus opens a subfolder. A name that would reach outside the folder (an
// absolute path, ".." segments that climb above it) or that holds a NUL byte (which the file
// system would cut short) names nothing. The result is the path as text.
std::optional<std::string> widgetsItem(const std::filesystem::path& root, std::string_view name);

}  // namespace tavrinel
