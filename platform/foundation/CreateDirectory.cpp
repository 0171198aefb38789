#include "platform/foundation/CreateDirectory.h"

#include <system_error>

namespace foundation {

bool createDirectoryWithIntermediates(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // Another process may have created the folder at the same moment; what counts is that a
    // folder is there now.
    return std::filesystem::is_directory(path, error);
}

}  // namespace foundation
