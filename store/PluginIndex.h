#pragma once

#include "store/Records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavrinel {
class WidgetsFolder;
}

namespace tavrinel::Store {

// The plugins that occupy a widget, as widgets/index.json placed them at one moment: the first
// entry of each slot from 1 to 8, the only slots a widget shows.
//
// One request to the extension reads the index once and hands this to everything that answers
// it (the gallery text of all eight slots, the timeline), so the cost of a request grows with
// the size of the index only once, and what it holds stays at eight plugins however long the
// index is. It belongs to that request and goes with it: nothing is kept between requests, and
// the next one reads the file again. The widgets folder it read the index from stays open with
// it, so the request's content files are read without finding the folder again.
class PluginIndex {
  public:
    static constexpr std::int64_t firstSlot = 1;
    static constexpr std::int64_t lastSlot = 8;

    // Reads the index now; no plugins when there is no group folder or the file is missing or
    // unreadable (the whole file is checked, as Store::plugins() does).
    static std::shared_ptr<const PluginIndex> read();

    // The first plugin of the index whose slot is `inSlot`; absent outside firstSlot...lastSlot.
    std::optional<PluginInfo> plugin(std::int64_t inSlot) const;

    // What `info`'s plugin published in widgets/<id>.json, read through the folder the index
    // came from (as Store::content reads it).
    std::optional<WidgetContent> content(const PluginInfo& info) const;

  private:
    PluginIndex(std::vector<PluginInfo> placed, std::shared_ptr<const WidgetsFolder> widgets)
        : placed_(std::move(placed)), widgets_(std::move(widgets)) {}

    std::vector<PluginInfo> placed_;                // at most one per slot, in file order
    std::shared_ptr<const WidgetsFolder> widgets_;  // absent when it could not be opened
};

}  // namespace tavrinel::Store
