#pragma once

#include "platform/ui/view/View.h"
#include "platform/widgets/AnyEntry.h"
#include "platform/widgets/Environment.h"
#include "platform/widgets/Timeline.h"
#include "platform/widgets/WidgetFamily.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace widgetkit {

// A widget kind as the system sees it, whatever its entry type.
struct WidgetConfiguration {
    std::string kind;
    std::string displayName;
    std::string description;
    std::vector<WidgetFamily> supportedFamilies;
    bool contentMarginsDisabled = false;

    std::function<AnyEntry(const TimelineProviderContext&)> placeholder;
    // Absent when the provider broke its contract and never called its completion handler.
    std::function<std::optional<AnyEntry>(const TimelineProviderContext&)> snapshot;
    std::function<std::optional<Timeline<AnyEntry>>(const TimelineProviderContext&)> timeline;
    // The view of an entry of this kind; an entry of another kind draws nothing.
    std::function<ui::View(const AnyEntry&, const EnvironmentValues&)> content;
    // An entry of this kind read from the JSON its toJSON wrote.
    std::function<std::optional<AnyEntry>(std::string_view)> decodeEntry;
};

// A widget whose entries come from one provider and are drawn by `content`, configured with
// chained modifiers: StaticConfiguration(kind, provider, content).configurationDisplayName(...)
template <EncodableEntry E>
class StaticConfiguration {
  public:
    using Content = std::function<ui::View(const E&, const EnvironmentValues&)>;

    StaticConfiguration(std::string kind, std::shared_ptr<const TimelineProvider<E>> provider,
                        Content content)
        : provider_(std::move(provider)), content_(std::move(content)) {
        configuration_.kind = std::move(kind);
    }

    StaticConfiguration configurationDisplayName(std::string name) const {
        auto copy = *this;
        copy.configuration_.displayName = std::move(name);
        return copy;
    }
    StaticConfiguration description(std::string text) const {
        auto copy = *this;
        copy.configuration_.description = std::move(text);
        return copy;
    }
    StaticConfiguration supportedFamilies(std::vector<WidgetFamily> families) const {
        auto copy = *this;
        copy.configuration_.supportedFamilies = std::move(families);
        return copy;
    }
    StaticConfiguration contentMarginsDisabled() const {
        auto copy = *this;
        copy.configuration_.contentMarginsDisabled = true;
        return copy;
    }

    // The configuration as the system holds it.
    operator WidgetConfiguration() const {  // NOLINT: reads like the platform's body
        WidgetConfiguration erased = configuration_;
        auto provider = provider_;
        erased.placeholder = [provider](const TimelineProviderContext& context) {
            return AnyEntry(provider->placeholder(context));
        };
        erased.snapshot = [provider](const TimelineProviderContext& context) {
            std::optional<AnyEntry> result;
            provider->getSnapshot(context,
                                  [&result](E entry) { result.emplace(std::move(entry)); });
            return result;
        };
        erased.timeline = [provider](const TimelineProviderContext& context) {
            std::optional<Timeline<AnyEntry>> result;
            provider->getTimeline(context, [&result](Timeline<E> timeline) {
                Timeline<AnyEntry> erasedTimeline{{}, timeline.policy};
                for (auto& entry : timeline.entries) {
                    erasedTimeline.entries.emplace_back(std::move(entry));
                }
                result = std::move(erasedTimeline);
            });
            return result;
        };
        erased.content = [content = content_](const AnyEntry& entry,
                                              const EnvironmentValues& environment) {
            const E* typed = entry.as<E>();
            return typed ? content(*typed, environment) : ui::View();
        };
        erased.decodeEntry = [](std::string_view text) -> std::optional<AnyEntry> {
            E entry{};
            if (!fromJSON(text, entry)) {
                return std::nullopt;
            }
            return AnyEntry(std::move(entry));
        };
        return erased;
    }

  private:
    WidgetConfiguration configuration_;
    std::shared_ptr<const TimelineProvider<E>> provider_;
    Content content_;
};

}  // namespace widgetkit
