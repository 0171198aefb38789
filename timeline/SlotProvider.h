#pragma once

#include "platform/widgets/Timeline.h"
#include "store/Entry.h"
#include "store/PluginIndex.h"

#include <cstdint>
#include <memory>

namespace tavrinel {

// The timeline provider of one slot widget: looks the slot's plugin up in the index, reads what
// it published, and asks to be reloaded half an hour later. Holds its slot number and, when it
// answers one request of the extension, the index that request read; both are read-only, so
// concurrent calls share nothing they could change.
class SlotProvider final : public widgetkit::TimelineProvider<Entry> {
  public:
    // A provider that reads the index anew on every call.
    explicit SlotProvider(std::int64_t slot) : slot_(slot) {}
    // A provider for one request, which looks the slot up in the index that request read.
    SlotProvider(std::int64_t slot, std::shared_ptr<const Store::PluginIndex> index)
        : slot_(slot), index_(std::move(index)) {}

    std::int64_t slot() const { return slot_; }

    Entry placeholder(const Context& context) const override;
    void getSnapshot(const Context& context, std::function<void(Entry)> completion) const override;
    void getTimeline(const Context& context,
                     std::function<void(widgetkit::Timeline<Entry>)> completion) const override;

    // Seconds between a timeline and the reload it asks for.
    static constexpr double reloadInterval = 1800;

  private:
    Entry entry() const;
    std::optional<PluginInfo> plugin() const;

    std::int64_t slot_;
    std::shared_ptr<const Store::PluginIndex> index_;
};

}  // namespace tavrinel
