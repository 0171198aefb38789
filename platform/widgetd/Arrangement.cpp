/*
 * Turns the front ends' monitor reports and the host's stored placements into shown positions.
 * plan() reads both and computes a layout without changing anything; apply() then writes the
 * places worth keeping back to the host and records the result in shown_, which shown() answers
 * from. Both use the newest report, so a plan should be applied before another report or forget
 * changes the monitors.
 */
#include "platform/widgetd/Arrangement.h"

#include <algorithm>

namespace widgetd {

void Arrangement::report(const std::string& reporter, std::vector<Monitor> monitors) {
    // Erasing first moves a repeat reporter to the end, which makes its monitors the ones laid out
    // on. If it was the only reporter, shown_ is emptied too, so the next apply() returns true as
    // soon as it shows a widget.
    forget(reporter);
    reports_.emplace_back(reporter, std::move(monitors));
}

bool Arrangement::forget(const std::string& reporter) {
    bool known =
        std::erase_if(reports_, [&](const auto& report) { return report.first == reporter; }) > 0;
    if (!active()) {
        shown_.clear();
    }
    return known;
}

std::string Arrangement::reporter() const {
    return reports_.empty() ? "" : reports_.back().first;
}

const std::vector<Monitor>& Arrangement::monitors() const {
    static const std::vector<Monitor> none;
    return reports_.empty() ? none : reports_.back().second;
}

bool Arrangement::Plan::fits(std::string_view id) const {
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (items[index].id == id) {
            return shown[index].has_value();
        }
    }
    return false;
}

Arrangement::Plan Arrangement::plan(std::string_view resized, std::string_view family,
                                    std::string_view moving, std::string_view preferred,
                                    std::optional<LayoutItem> extra) const {
    Plan plan;
    for (const auto& placement : host_.placements()) {
        auto size = familySize(placement.id == resized ? family : placement.family);
        if (!size) {
            size = familySize("medium");
        }
        plan.items.push_back({placement.id, size->width, size->height, placement.position});
    }
    if (extra) {
        // Last in the items, so it gets room after the other widgets that have no stored place.
        plan.items.push_back(std::move(*extra));
    }
    plan.shown = layOut(monitors(), plan.items, moving, preferred);
    return plan;
}

bool Arrangement::apply(const Plan& plan, std::vector<std::string>& unfit, HostLog& log) {
    const auto& screens = monitors();
    std::map<std::string, DesktopPosition> shown;
    for (std::size_t index = 0; index < plan.items.size(); ++index) {
        const auto& item = plan.items[index];
        const auto& place = plan.shown[index];
        if (!place) {
            unfit.push_back(item.id);
            continue;
        }
        const Monitor* monitor = monitorNamed(place->monitor, screens);
        if (!monitor) {
            continue;
        }
        DesktopPosition position = positionOn(*monitor, place->box);
        shown[item.id] = position;
        // Room lent while the widget's monitor is away is not its place; nor is its stored place
        // merely kept on a monitor smaller in points, so that it returns when the monitor grows.
        auto kept =
            item.stored ? placeAt(*item.stored, item.width, item.height, screens) : std::nullopt;
        // Boxes are compared, not fractions: with a monitor and workarea of 0 to 1920, a stored x
        // of 0.9 puts a 364 wide widget at 1556, and 0.9 stays stored if the plan shows it there.
        // The name is checked because placeAt falls back to the primary monitor.
        const bool moved = !kept || *kept != place->box || item.stored->monitor != monitor->name;
        if (!place->lent && moved) {
            if (auto refused = host_.setPosition(item.id, position)) {
                log.write(refused->message);
            }
        }
    }
    const bool changed = shown != shown_;
    shown_ = std::move(shown);
    return changed;
}

std::optional<DesktopPosition> Arrangement::shown(const std::string& id) const {
    if (active()) {
        // Filled by apply() alone, so a widget placed since the last one has no answer yet.
        auto found = shown_.find(id);
        return found == shown_.end() ? std::nullopt : std::optional(found->second);
    }
    for (const auto& placement : host_.placements()) {
        if (placement.id == id) {
            return placement.position;
        }
    }
    return std::nullopt;
}

}  // namespace widgetd
