/*
 * Builds the entries a slot's widget shows, both for its timeline and for the gallery. A timeline
 * or snapshot request starts from entry(), which pairs the slot's plugin with its published
 * content; a gallery snapshot with too little to show is replaced by placeholder(). Plugin lookups
 * use the request's shared index when there is one and otherwise go to the store.
 */
#include "timeline/SlotProvider.h"

#include "store/Store.h"

namespace tavrinel {
namespace {

constexpr const char* defaultSubtitle = "Widgets dos seus plugins";

// The sample shown in the gallery for a slot that no plugin fills.
PluginInfo samplePlugin() {
    return PluginInfo{.id = "exemplo", .name = "Plugin", .icon = "\U0001F9E9"};
}

}  // namespace

std::optional<PluginInfo> SlotProvider::plugin() const {
    return index_ ? index_->plugin(slot_) : Store::plugin(slot_);
}

Entry SlotProvider::entry() const {
    auto date = foundation::Date::now();
    Store::SlotContent read;
    if (index_) {
        read.plugin = index_->plugin(slot_);
        if (read.plugin) {
            read.content = index_->content(*read.plugin);
        }
    } else {
        read = Store::slot(slot_);
    }
    // Taken before the next line moves the plugin out of read.
    bool anyPlugin = read.plugin.has_value();
    return Entry{date, std::move(read.plugin), std::move(read.content), anyPlugin, false};
}

void SlotProvider::getTimeline(const Context& /*context*/,
                               std::function<void(widgetkit::Timeline<Entry>)> completion) const {
    widgetkit::Timeline<Entry> timeline;
    // The timeline holds one entry, so newer content appears only after a reload; the interval is
    // counted from a second clock reading, taken once the entry is built.
    timeline.entries.push_back(entry());
    auto reload = foundation::Date::now().addingTimeInterval(reloadInterval);
    timeline.policy = widgetkit::TimelineReloadPolicy::after(reload);
    completion(std::move(timeline));
}

void SlotProvider::getSnapshot(const Context& context,
                               std::function<void(Entry)> completion) const {
    Entry current = entry();
    if (!context.isPreview) {
        completion(std::move(current));
        return;
    }
    // In the gallery, the real entry stands for the plugin only when it has something to show.
    const auto& content = current.content;
    // A title must be non-empty to count, whereas the empty-state text counts as soon as it is
    // present, even when blank.
    bool hasTitle = content && content->title && !content->title->empty();
    bool hasEmptyText = content && content->empty.has_value();
    if (hasTitle || hasEmptyText) {
        completion(std::move(current));
    } else {
        completion(placeholder(context));
    }
}

Entry SlotProvider::placeholder(const Context& /*context*/) const {
    auto found = plugin();
    auto date = foundation::Date::now();
    // Remembered here because found is moved from on the next line, yet the choice of title and
    // subtitle still depends on it.
    const bool isPlaced = found.has_value();
    PluginInfo info = isPlaced ? std::move(*found) : samplePlugin();
    WidgetContent content{.plugin = info.id};
    if (isPlaced) {
        content.title = info.name;
        // Only an absent description brings the default subtitle; an empty one is kept.
        content.subtitle = info.description ? *info.description : defaultSubtitle;
    } else {
        content.title = "Tavrinel";
        content.subtitle = defaultSubtitle;
    }
    return Entry{date, std::move(info), std::move(content), true, true};
}

}  // namespace tavrinel
