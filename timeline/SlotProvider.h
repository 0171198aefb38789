#pragma once

#include "platform/widgets/Timeline.h"
#include "timeline/Entry.h"

#include <cstdint>

namespace tavrinel {

// The timeline provider of one slot widget: looks the slot's plugin up in the index, reads what
// it published, and asks to be reloaded half an hour later. Holds nothing but its slot number,
// so concurrent calls share nothing.
class SlotProvider final : public widgetkit::TimelineProvider<Entry> {
  public:
    explicit SlotProvider(std::int64_t slot) : slot_(slot) {}

    std::int64_t slot() const { return slot_; }

    Entry placeholder(const Context& context) const override;
    void getSnapshot(const Context& context, std::function<void(Entry)> completion) const override;
    void getTimeline(const Context& context,
                     std::function<void(widgetkit::Timeline<Entry>)> completion) const override;

    // Seconds between a timeline and the reload it asks for.
    static constexpr double reloadInterval = 1800;

  private:
    Entry entry() const;

    std::int64_t slot_;
};

}  // namespace tavrinel
