#include "store/WidgetsFolder.h"

#include "platform/foundation/OpenBeneath.h"

#include <fcntl.h>

#include <string>

namespace tavrinel {

std::optional<WidgetsFolder> WidgetsFolder::open(const std::filesystem::path& root) {
    foundation::FileDescriptor container(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!container) {
        return std::nullopt;
    }
    auto folder = foundation::openBeneath(container.get(), "widgets", O_PATH | O_DIRECTORY);
    if (!folder) {
        return std::nullopt;
    }
    return WidgetsFolder(std::move(folder));
}

foundation::FileDescriptor WidgetsFolder::openItem(std::string_view name) const {
    if (name.find('\0') != std::string_view::npos) {
        return {};
    }
    return foundation::openBeneath(folder_.get(), std::string(name).c_str(),
                                   O_RDONLY | O_NOCTTY | O_NONBLOCK);
}

std::optional<foundation::Data> WidgetsFolder::readJsonFile(std::string_view name) const {
    auto file = openItem(name);
    if (!file) {
        return std::nullopt;
    }
    return foundation::Data::contentsOfOpenFile(file.get(), maxJsonFileSize);
}

}  // namespace tavrinel
