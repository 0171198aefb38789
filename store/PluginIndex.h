#pragma once

#include "store/Records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavrinel::Store {

// The plugins of widgets/index.json as read at one moment.
//
// One request to the extension reads the index once and hands this to everything that answers
// it (the gallery text of all eight slots, the timeline), so the cost of a request grows with
// the size of the index only once. It belongs to that request and goes with it: nothing is kept
// between requests, and the next one reads the file again.
class PluginIndex {
  public:
    // Reads the index now; no plugins when there is no group folder or the file is missing or
    // unreadable.
    static std::shared_ptr<const PluginIndex> read();

    explicit PluginIndex(std::vector<PluginInfo> plugins) : plugins_(std::move(plugins)) {}

    // In file order: not sorted, not filtered, duplicates kept.
    const std::vector<PluginInfo>& plugins() const { return plugins_; }

    // The first plugin whose slot is `inSlot`.
    std::optional<PluginInfo> plugin(std::int64_t inSlot) const;

  private:
    std::vector<PluginInfo> plugins_;
};

}  // namespace tavrinel::Store
