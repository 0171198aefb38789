#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace widgetd {

// A timeline as the extension gave it, dates in seconds since 1970.
struct WidgetTimeline {
    enum class Policy { atEnd, after, never };

    struct Entry {
        double date = 0;
        nlohmann::json entry;  // as the extension wrote it; handed back to draw it
    };

    std::vector<Entry> entries;  // never empty
    Policy policy = Policy::atEnd;
    double policyDate = 0;  // for `after`
    double fetchedAt = 0;   // when the host received it

    // The entry shown at `now`: the latest whose date has come, else the first.
    std::size_t current(double now) const;
    // When the shown entry changes next, after `now`.
    std::optional<double> nextEntryDate(double now) const;
    // When to ask for a new timeline: the policy's date, never sooner than `minimumInterval`
    // after the timeline came (a provider that asks for the past does not spin the host).
    std::optional<double> reloadDate(double minimumInterval) const;
};

// The timeline in the extension's answer ({"entries", "dates", "policy"}), absent when it is
// not one.
std::optional<WidgetTimeline> parseTimeline(const nlohmann::json& result, double fetchedAt);

}  // namespace widgetd
