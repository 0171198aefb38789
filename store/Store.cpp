#include "store/Store.h"

#include "store/PluginIndex.h"
#include "store/RecordReader.h"
#include "store/WidgetsFolder.h"

#include <exception>

namespace tavrinel::Store {
namespace {

std::vector<PluginInfo> readPlugins() {
    // Every failure, running out of memory included, reads as no plugins: the store never fails.
    try {
        auto folder = root();
        if (!folder) {
            return {};
        }
        auto widgets = WidgetsFolder::open(*folder);
        if (!widgets) {
            return {};
        }
        auto file = widgets->readJsonFile("index.json");
        if (!file) {
            return {};
        }
        auto index = readIndex(*file);
        if (!index) {
            return {};
        }
        return std::move(index->plugins);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::shared_ptr<const PluginIndex> PluginIndex::read() {
    return std::make_shared<const PluginIndex>(readPlugins());
}

std::optional<PluginInfo> PluginIndex::plugin(std::int64_t inSlot) const {
    for (const auto& info : plugins_) {
        if (info.slot == inSlot) {
            return info;
        }
    }
    return std::nullopt;
}

std::vector<PluginInfo> plugins() {
    return readPlugins();
}

std::optional<PluginInfo> plugin(std::int64_t inSlot) {
    for (auto& info : readPlugins()) {
        if (info.slot == inSlot) {
            return std::move(info);
        }
    }
    return std::nullopt;
}

std::optional<WidgetContent> content(const PluginInfo& info) {
    try {
        auto folder = root();
        if (!folder) {
            return std::nullopt;
        }
        auto widgets = WidgetsFolder::open(*folder);
        if (!widgets) {
            return std::nullopt;
        }
        auto file = widgets->readJsonFile(info.id + ".json");
        if (!file) {
            return std::nullopt;
        }
        // Used as published: nothing checks that its `plugin` agrees with the index entry's id.
        return readWidgetContent(*file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tavrinel::Store
