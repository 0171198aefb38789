#pragma once

#include <filesystem>
#include <string_view>

namespace foundation {

// Writes `bytes` to the file at `path` so that readers see either the previous file or the whole
// new one, never a part: the bytes go to a new temporary file in the same folder, created
// exclusively under a random name (".<name>.<random>.tmp"), are flushed to the disk with fsync,
// and the temporary file is then renamed over `path`. The new file gets mode 0666 less the umask.
//
// Returns false when any step fails; the temporary file is then removed, and whatever stood at
// `path` before is left as it was. The folder is not created.
[[nodiscard]] bool writeAtomically(const std::filesystem::path& path, std::string_view bytes);

// The same for the file `name` (one plain component: no solidus, not "." or "..") in the open
// folder `folder`. Every step happens relative to that descriptor, so the file lands in that
// very folder even if a path to it is changed meanwhile.
[[nodiscard]] bool writeAtomically(int folder, std::string_view name, std::string_view bytes);

}  // namespace foundation
