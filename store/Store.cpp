#include "store/Store.h"

#include "store/PluginIndex.h"
#include "store/RecordReader.h"
#include "store/WidgetsFolder.h"

#include <array>
#include <exception>
#include <functional>
#include <utility>

namespace tavrinel::Store {
namespace {

// The plugins of the index, or of it only those that `keep` answers true for.
std::vector<PluginInfo> readPlugins(const std::function<bool(const PluginInfo&)>* keep) {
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
        auto index = keep ? readIndex(*file, *keep) : readIndex(*file);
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
    std::array<bool, lastSlot - firstSlot + 1> taken{};
    const std::function<bool(const PluginInfo&)> firstOfItsSlot = [&](const PluginInfo& info) {
        if (!info.slot || *info.slot < firstSlot || *info.slot > lastSlot) {
            return false;
        }
        return !std::exchange(taken[static_cast<std::size_t>(*info.slot - firstSlot)], true);
    };
    return std::shared_ptr<const PluginIndex>(new PluginIndex(readPlugins(&firstOfItsSlot)));
}

std::optional<PluginInfo> PluginIndex::plugin(std::int64_t inSlot) const {
    for (const auto& info : placed_) {
        if (info.slot == inSlot) {
            return info;
        }
    }
    return std::nullopt;
}

std::vector<PluginInfo> plugins() {
    return readPlugins(nullptr);
}

std::optional<PluginInfo> plugin(std::int64_t inSlot) {
    for (auto& info : readPlugins(nullptr)) {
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
