#include "store/Store.h"

#include "platform/foundation/Data.h"
#include "store/RecordReader.h"
#include "store/WidgetsFolder.h"

namespace tavrinel::Store {

std::vector<PluginInfo> plugins() {
    auto folder = root();
    if (!folder) {
        return {};
    }
    auto file = foundation::Data::contentsOfFile(folder->native() + "/widgets/index.json");
    if (!file) {
        return {};
    }
    auto index = readIndex(*file);
    if (!index) {
        return {};
    }
    return std::move(index->plugins);
}

std::optional<PluginInfo> plugin(std::int64_t inSlot) {
    for (auto& info : plugins()) {
        if (info.slot == inSlot) {
            return std::move(info);
        }
    }
    return std::nullopt;
}

std::optional<WidgetContent> content(const PluginInfo& info) {
    std::string relativePath = info.id + ".json";
    auto folder = root();
    if (!folder) {
        return std::nullopt;
    }
    auto location = widgetsItem(*folder, relativePath);
    if (!location) {
        return std::nullopt;
    }
    auto file = foundation::Data::contentsOfFile(*location);
    if (!file) {
        return std::nullopt;
    }
    // Used as published: nothing checks that its `plugin` agrees with the index entry's id.
    return readWidgetContent(*file);
}

}  // namespace tavrinel::Store
