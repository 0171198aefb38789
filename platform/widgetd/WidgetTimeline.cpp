/*
 * Turns an extension's answer into a list of dated entries and works out which entry is due, when
 * the next one falls and when to fetch again. parseTimeline checks the JSON and yields a timeline
 * with at least one entry; the const queries then take the current time from their caller. Entries
 * may come in any date order, so the queries scan the list instead of relying on its order.
 */
#include "platform/widgetd/WidgetTimeline.h"

#include <algorithm>

namespace widgetd {

std::size_t WidgetTimeline::current(double now) const {
    std::optional<std::size_t> latestCome;
    std::size_t earliest = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const double date = entries[index].date;
        // On equal dates the later index wins. With dates 10, 30, 20 and now 25, index 2 is
        // current; at now 5 none has come, and index 0, the earliest, is returned.
        if (date <= now && (!latestCome || date >= entries[*latestCome].date)) {
            latestCome = index;
        }
        if (date < entries[earliest].date) {
            earliest = index;
        }
    }
    return latestCome.value_or(earliest);
}

std::optional<double> WidgetTimeline::nextEntryDate(double now) const {
    std::optional<double> next;
    for (const auto& entry : entries) {
        if (entry.date > now && (!next || entry.date < *next)) {
            next = entry.date;
        }
    }
    return next;
}

std::optional<double> WidgetTimeline::reloadDate(double minimumInterval) const {
    double date = 0;
    switch (policy) {
        case Policy::never:
            return std::nullopt;
        case Policy::after:
            date = policyDate;
            break;
        case Policy::atEnd:
            for (const auto& entry : entries) {
                date = std::max(date, entry.date);
            }
            break;
    }
    // With fetchedAt 1000 and a minimum of 300, a last entry at 1200 gives 1300, while one at 2000
    // stays 2000.
    return std::max(date, fetchedAt + minimumInterval);
}

std::optional<WidgetTimeline> parseTimeline(const nlohmann::json& result, double fetchedAt) {
    if (!result.is_object() || !result.contains("entries") || !result.contains("dates") ||
        !result.contains("policy")) {
        return std::nullopt;
    }
    const auto& entries = result["entries"];
    const auto& dates = result["dates"];
    // Entries and dates pair up by index, so unequal lengths reject the whole answer.
    if (!entries.is_array() || !dates.is_array() || entries.empty() ||
        entries.size() != dates.size()) {
        return std::nullopt;
    }
    WidgetTimeline timeline{.fetchedAt = fetchedAt};
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (!dates[index].is_number()) {
            return std::nullopt;
        }
        timeline.entries.push_back({dates[index].get<double>(), entries[index]});
    }
    const auto& policy = result["policy"];
    if (policy == "atEnd") {
        timeline.policy = WidgetTimeline::Policy::atEnd;
    } else if (policy == "never") {
        timeline.policy = WidgetTimeline::Policy::never;
    } else if (policy.is_object() && policy.contains("after") && policy["after"].is_number()) {
        timeline.policy = WidgetTimeline::Policy::after;
        timeline.policyDate = policy["after"].get<double>();
    } else {
        return std::nullopt;
    }
    return timeline;
}

}  // namespace widgetd
