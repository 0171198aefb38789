#include "store/WidgetsFolder.h"

#include "platform/foundation/OpenBeneath.h"

#include <fcntl.h>

#include <string>

namespace tavrinel {

std::optional<WidgetsFolder> WidgetsFolder::open(const std::filesystem::path& root) {
    // One call, where opening the container and then `widgets` beneath it took three: a read
    // costs a handful of system calls, and each counts. O_NOFOLLOW on the last step is what
    // keeps `widgets` from leading out; it follows no link there, even one that would stay
    // inside, as the walk of older kernels never does anywhere.
    const std::string path = root.native() + "/widgets";
    foundation::FileDescriptor folder(
        ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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
    return foundation::Data::contentsOfOpenSmallFile(file.get(), likelyJsonFileSize,
                                                     maxJsonFileSize);
}

}  // namespace tavrinel
