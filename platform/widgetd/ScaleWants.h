#pragma once

#include <set>
#include <string>
#include <tuple>

namespace widgetd {

// Who wants a widget's picture at which scale (device pixels per point): the host at its own for
// every widget, a desktop window at its monitor's, the page at the browser's, a bus client at
// what it asked for. The host draws each
// widget at the scales wanted for it and at no other, so a monitor of another scale gets a
// picture made for it rather than one stretched from another.
class ScaleWants {
  public:
    // `id` empty: every widget, those placed later included.
    void add(const std::string& wanter, const std::string& id, int scale);
    // Everything `wanter` wanted for the widget `id` (empty: its every-widget wants).
    void drop(const std::string& wanter, const std::string& id);
    void dropWanter(const std::string& wanter);
    void forgetWidget(const std::string& id);
    // The scales wanted for the widget.
    std::set<int> scalesFor(const std::string& id) const;

  private:
    std::set<std::tuple<std::string, std::string, int>> wants_;  // wanter, id, scale
};

}  // namespace widgetd
