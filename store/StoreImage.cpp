#include "store/StoreImage.h"

#include "platform/imaging/Thumbnail.h"
#include "store/Store.h"
#include "store/WidgetsFolder.h"

#include <exception>

namespace tavrinel::Store {

std::shared_ptr<const imaging::Bitmap> image(const std::optional<std::string>& name, int max) {
    if (!name) {
        return nullptr;
    }
    auto folder = root();
    if (!folder) {
        return nullptr;
    }
    auto widgets = WidgetsFolder::open(*folder);
    if (!widgets) {
        return nullptr;
    }
    // The decoder gets the file that was opened inside the folder, never a name it could
    // resolve again elsewhere.
    auto file = widgets->openItem(*name);
    if (!file) {
        return nullptr;
    }
    try {
        auto thumbnail = imaging::thumbnail(file.get(), max);
        if (!thumbnail) {
            return nullptr;
        }
        return std::make_shared<const imaging::Bitmap>(std::move(*thumbnail));
    } catch (const std::exception&) {
        return nullptr;  // out of memory: no picture, like any other failure
    }
}

}  // namespace tavrinel::Store
