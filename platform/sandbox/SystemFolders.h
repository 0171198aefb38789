#pragma once

#include <filesystem>
#include <vector>

namespace sandbox {

// What every sandboxed program may read of the system: shared libraries (programs open some
// of them late, such as image decoders on the first picture, so they must stay readable), the
// loader's cache, and the shared data, fonts and font configuration. The user's own files are
// not among them. Folders this machine lacks are listed too; the sandbox skips them.
std::vector<std::filesystem::path> systemReadableFolders();

}  // namespace sandbox
