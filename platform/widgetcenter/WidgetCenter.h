#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace widgetkit {

// One widget the user has placed, as the widget host reports it.
struct WidgetInfo {
    std::string kind;
    std::string family;  // "small", "medium" or "large"
    std::string id;      // the host's identifier of this placement
};

// The placed widgets in the host's order, or nothing when the host could not be asked or failed.
using CurrentConfigurationsCompletion = std::function<void(std::optional<std::vector<WidgetInfo>>)>;

// Asks the widget host (the `widgetd` daemon on the session bus) to reload timelines and to tell
// which widgets are placed.
//
// Safe to use from any thread, whether or not the calling process runs a GLib main loop: the
// client talks to the bus from a thread of its own, through a private main context and a private
// bus connection, so it never depends on the caller's default main context and never closes the
// process when the bus goes away. Nothing is started on the bus's behalf: a host that does not
// run is not activated, since a reload only matters to widgets already on screen, and an absent
// host must answer "nothing" at once rather than after a start-up.
//
// Requests return at once. Reloads expect no reply; a missing bus or host makes them do nothing.
// A request still reaches the host when its caller exits right after asking: the process's exit
// (and the unloading of the library that holds this client) waits until every request asked for
// so far has been written to the bus, for at most kExitFlushBound when the bus is stuck.
class WidgetCenter {
  public:
    // How long the exit waits for requests not yet written.
    static constexpr std::chrono::milliseconds kExitFlushBound{1000};

    // The process-wide instance. It lives until the process ends.
    static WidgetCenter& shared();

    // Waits until every request asked for so far, and every request that the completion of an
    // offersConfigurationRecommendations question still to be answered goes on to ask, has been
    // written to the bus, or until `bound` has passed. True when nothing is left. Returns at
    // once on the client's own thread (a completion cannot wait for itself) and when the
    // shared instance was never made.
    static bool flushShared(std::chrono::milliseconds bound);

    WidgetCenter(const WidgetCenter&) = delete;
    WidgetCenter& operator=(const WidgetCenter&) = delete;

    // Ask again for the timelines of every placed widget of this kind (UTF-8 text; anything
    // else is dropped).
    void reloadTimelines(std::string kind);
    void reloadAllTimelines();
    // Forget the gallery's names, descriptions and families and ask the extension again. Only
    // hosts that offersConfigurationRecommendations accept it.
    void invalidateConfigurationRecommendations();

    // Calls `completion` once, on the client's own thread, with the placed widgets.
    void getCurrentConfigurations(CurrentConfigurationsCompletion completion);

    // Calls `completion` once, on the client's own thread, with whether the running host offers
    // invalidateConfigurationRecommendations (its interface's Version is 2 or more); false when
    // no host answers.
    void offersConfigurationRecommendations(std::function<void(bool)> completion);

  private:
    class Worker;

    WidgetCenter();
    ~WidgetCenter() = default;

    Worker& worker_;
};

}  // namespace widgetkit
