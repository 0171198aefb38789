#pragma once

#include "platform/foundation/FileDescriptor.h"

#include <filesystem>
#include <string>
#include <variant>

namespace widgetd {

// One of the host's own folders, `base`/`relative`: each component of `relative` is created
// (mode 0700) where missing and opened without following a symbolic link, so that nothing the
// host writes there can be sent elsewhere by a link planted in its place. `base` (an XDG folder)
// is the user's own choice and may itself be a link.
//
// The open folder, or a sentence saying why there is none: a link found where a folder should
// be is named as such.
std::variant<foundation::FileDescriptor, std::string> openOwnFolder(
    const std::filesystem::path& base, const std::filesystem::path& relative);

// A path that reaches the open folder `folder` itself, whatever is done meanwhile to the path
// it was opened by (the process's own entry for the descriptor).
std::filesystem::path pathThrough(const foundation::FileDescriptor& folder);

}  // namespace widgetd
