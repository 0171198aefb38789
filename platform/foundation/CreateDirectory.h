#pragma once

#include <filesystem>

namespace foundation {

// Creates the folder at `path` and any missing folders above it, with default attributes
// (mode 0777 less the umask). True when a folder stands at `path` afterwards, including when
// it was already there; false when something else is in the way or creation fails.
[[nodiscard]] bool createDirectoryWithIntermediates(const std::filesystem::path& path);

}  // namespace foundation
