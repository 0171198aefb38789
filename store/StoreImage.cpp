#include "store/StoreImage.h"

#include "platform/imaging/Thumbnail.h"
#include "store/Store.h"
#include "store/WidgetsFolder.h"

namespace tavrinel::Store {

std::shared_ptr<const imaging::Bitmap> image(const std::optional<std::string>& name, int max) {
    if (!name) {
        return nullptr;
    }
    auto folder = root();
    if (!folder) {
        return nullptr;
    }
    auto location = widgetsItem(*folder, *name);
    if (!location) {
        return nullptr;
    }
    auto thumbnail = imaging::thumbnail(*location, max);
    if (!thumbnail) {
        return nullptr;
    }
    return std::make_shared<const imaging::Bitmap>(std::move(*thumbnail));
}

}  // namespace tavrinel::Store
