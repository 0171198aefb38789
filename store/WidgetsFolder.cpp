#include "store/WidgetsFolder.h"

namespace tavrinel {
namespace {

// Walks the name's segments lexically and tells whether any prefix climbs above the folder.
bool staysInside(std::string_view name) {
    if (name.starts_with('/') || name.find('\0') != std::string_view::npos) {
        return false;
    }
    long depth = 0;
    while (!name.empty()) {
        std::size_t slash = name.find('/');
        std::string_view segment = name.substr(0, slash);
        if (segment == "..") {
            if (--depth < 0) {
                return false;
            }
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        name = slash == std::string_view::npos ? std::string_view{} : name.substr(slash + 1);
    }
    return true;
}

}  // namespace

std::optional<std::string> widgetsItem(const std::filesystem::path& root, std::string_view name) {
    if (!staysInside(name)) {
        return std::nullopt;
    }
    // Appended as text, not as a path component, so that "" names the folder itself.
    std::string path = root.native();
    path.append("/widgets/").append(name);
    return path;
}

}  // namespace tavrinel
