/*
 * Reads the plugin index and the plugins' content files out of the widgets folder. The free
 * functions open the folder anew on each call, while a PluginIndex keeps the folder it opened
 * along with the entries it kept, so its later content reads need no reopening. Both share the
 * same helpers, which turn a missing folder, an unreadable file or a standard exception into an
 * empty or absent result.
 */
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

// The plugins of the index, or of it only those that `keep` answers true for. Every failure,
// running out of memory included, reads as no plugins: the store never fails.
std::vector<PluginInfo> readPlugins(const WidgetsFolder& widgets,
                                    const std::function<bool(const PluginInfo&)>* keep) {
    try {
        auto file = widgets.readJsonFile("index.json");
        if (!file) {
            return {};
        }
        // A null `keep` means every plugin. The filter runs while the file is being read, so
        // entries it accepted are still discarded when a later one is bad.
        auto index = keep ? readIndex(*file, *keep) : readIndex(*file);
        if (!index) {
            return {};
        }
        // The move is explicit because a member of a local is not moved from implicitly on return.
        return std::move(index->plugins);
    } catch (const std::exception&) {
        return {};
    }
}

std::optional<WidgetsFolder> openWidgets() {
    try {
        auto folder = root();
        return folder ? WidgetsFolder::open(*folder) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<PluginInfo> readPlugins(const std::function<bool(const PluginInfo&)>* keep) {
    auto widgets = openWidgets();
    return widgets ? readPlugins(*widgets, keep) : std::vector<PluginInfo>();
}

std::optional<WidgetContent> readContent(const WidgetsFolder& widgets, const PluginInfo& info) {
    try {
        auto file = widgets.readJsonFile(info.id + ".json");
        if (!file) {
            return std::nullopt;
        }
        // Used as published: nothing checks that its `plugin` agrees with the index entry's id.
        return readWidgetContent(*file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Moves the match out and leaves its element hollow, so callers pass a list they are about to
// discard. An entry without a slot never matches.
std::optional<PluginInfo> firstInSlot(std::vector<PluginInfo>& plugins, std::int64_t inSlot) {
    for (auto& info : plugins) {
        if (info.slot == inSlot) {
            return std::move(info);
        }
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<const PluginIndex> PluginIndex::read() {
    std::array<bool, lastSlot - firstSlot + 1> taken{};
    const std::function<bool(const PluginInfo&)> firstOfItsSlot = [&](const PluginInfo& info) {
        // The range check must come before the subtraction below, which indexes `taken`: firstSlot
        // maps to 0 and lastSlot to the final element.
        if (!info.slot || *info.slot < firstSlot || *info.slot > lastSlot) {
            return false;
        }
        // exchange marks the slot and returns its earlier mark, so the first entry of a slot is
        // kept and later duplicates are dropped.
        return !std::exchange(taken[static_cast<std::size_t>(*info.slot - firstSlot)], true);
    };
    auto widgets = openWidgets();
    if (!widgets) {
        return std::shared_ptr<const PluginIndex>(new PluginIndex({}, nullptr));
    }
    // Must finish before the folder is moved into the shared pointer below.
    auto placed = readPlugins(*widgets, &firstOfItsSlot);
    return std::shared_ptr<const PluginIndex>(new PluginIndex(
        std::move(placed), std::make_shared<const WidgetsFolder>(std::move(*widgets))));
}

std::optional<PluginInfo> PluginIndex::plugin(std::int64_t inSlot) const {
    for (const auto& info : placed_) {
        if (info.slot == inSlot) {
            return info;
        }
    }
    return std::nullopt;
}

std::optional<WidgetContent> PluginIndex::content(const PluginInfo& info) const {
    // The folder is null when the index was read without one; no plugin then has content.
    return widgets_ ? readContent(*widgets_, info) : std::nullopt;
}

std::vector<PluginInfo> plugins() {
    return readPlugins(nullptr);
}

std::optional<PluginInfo> plugin(std::int64_t inSlot) {
    auto plugins = readPlugins(nullptr);
    return firstInSlot(plugins, inSlot);
}

std::optional<WidgetContent> content(const PluginInfo& info) {
    auto widgets = openWidgets();
    return widgets ? readContent(*widgets, info) : std::nullopt;
}

SlotContent slot(std::int64_t inSlot) {
    auto widgets = openWidgets();
    if (!widgets) {
        return {};
    }
    // Only the slot's plugin is kept: the others are read, so that a fault in any of them still
    // makes the index unreadable, but not copied.
    bool taken = false;
    const std::function<bool(const PluginInfo&)> firstOfTheSlot = [&](const PluginInfo& info) {
        // The assignment runs only on a match. For slot 2 and entries in slots 1, 2, 2 the answers
        // are false, true, false, so at most one plugin is kept.
        return !taken && info.slot == inSlot && (taken = true);
    };
    auto plugins = readPlugins(*widgets, &firstOfTheSlot);
    SlotContent found{firstInSlot(plugins, inSlot), std::nullopt};
    if (found.plugin) {
        found.content = readContent(*widgets, *found.plugin);
    }
    return found;
}

}  // namespace tavrinel::Store
