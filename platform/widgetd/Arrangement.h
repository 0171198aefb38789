#pragma once

#include "platform/widgetd/DesktopLayout.h"
#include "platform/widgetd/HostLog.h"
#include "platform/widgetd/WidgetHost.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgetd {

// Where the placed widgets are shown, on the monitors the front ends report: no two overlap,
// each wholly on a monitor. Places found on a widget's own monitor are stored with its
// placement; room lent on another monitor while the widget's own is away is not.
class Arrangement {
  public:
    explicit Arrangement(WidgetHost& host) : host_(host) {}

    // What `reporter` (a bus client) shows widgets on, replacing its earlier report; the last
    // report of a reporter still here is the one laid out on.
    void report(const std::string& reporter, std::vector<Monitor> monitors);
    // False when `reporter` had reported nothing.
    bool forget(const std::string& reporter);
    bool active() const { return !reports_.empty(); }
    // The reporter laid out for, to ask where the pointer is; empty when none.
    std::string reporter() const;

    // A layout computed and not yet applied: with `resized` given `family`, `moving` giving way
    // and new widgets preferring the monitor named `preferred`.
    struct Plan {
        std::vector<LayoutItem> items;
        std::vector<std::optional<Shown>> shown;

        // Whether the widget `id` has room in this plan.
        bool fits(std::string_view id) const;
    };
    Plan plan(std::string_view resized = {}, std::string_view family = {},
              std::string_view moving = {}, std::string_view preferred = {},
              std::optional<LayoutItem> extra = std::nullopt) const;
    // Stores the places the plan found on the widgets' own monitors and shows the plan; true
    // when any widget's shown place changed. The ids of widgets that fit nowhere are in
    // `unfit`, in placement order.
    bool apply(const Plan& plan, std::vector<std::string>& unfit, HostLog& log);

    // Where the widget is shown (on a monitor laid out for), else its stored place while no
    // front end reports monitors; nothing while it has no place.
    std::optional<DesktopPosition> shown(const std::string& id) const;

  private:
    const std::vector<Monitor>& monitors() const;

    WidgetHost& host_;
    // Reports in the order they came, the last one laid out on.
    std::vector<std::pair<std::string, std::vector<Monitor>>> reports_;
    std::map<std::string, DesktopPosition> shown_;
};

}  // namespace widgetd
