#pragma once

#include "platform/widgetd/DesktopLayout.h"
#include "platform/widgetd/HostLog.h"
#include "platform/widgetd/desktop/DesktopOptions.h"
#include "platform/widgetd/desktop/DesktopWindow.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace widgetd::desktop {

// The placed widgets as windows on the desktop: a client of the widget host's public bus
// interface only. One window per widget the host has found room for, at the place the host
// says, repainted when that widget's picture changes. While the host is away the desktop shows
// nothing and waits for its name to return.
class DesktopFront final : private WindowDelegate {
  public:
    // `loop` is quit when another front end already shows the widgets in this session.
    DesktopFront(HostLog& log, DesktopOptions options, GMainLoop* loop);
    ~DesktopFront();
    DesktopFront(const DesktopFront&) = delete;
    DesktopFront& operator=(const DesktopFront&) = delete;

    // Opens the display and the session bus, becomes the session's one desktop front end and
    // starts the host when none runs; false, with the reason in the log, when there is no
    // display or no bus.
    bool start();
    // False on a Wayland compositor without a bottom layer (GNOME): nothing can be shown, and
    // the shell's own front end is the one to report monitors.
    bool canShow() const { return canShow_; }

  private:
    // What the host says of a placed widget.
    struct Widget {
        std::string id;
        std::string family;
        std::string name;
        std::vector<std::string> families;
        std::optional<DesktopPosition> position;  // none while the host has no room for it
    };
    using Done = std::function<void(GVariant* reply, const GError* error)>;

    void windowClicked(const std::string& id, double x, double y) override;
    void windowMoved(const std::string& id, const Box& box) override;
    void windowMenu(const std::string& id, const GdkEvent* event) override;
    void windowLinkActivated(const std::string& id, const LinkMap::Link& link) override;
    void windowScaleChanged(const std::string& id, int scale) override;

    // A call to the current host, never starting one; `done` hears the answer unless the host
    // went away first.
    void call(const char* method, GVariant* parameters, const char* replyType, Done done = {});
    void hostAppeared();
    void hostVanished();
    void readWidgets();
    void takeWidgets(GVariant* reply);
    void sync();
    void askPicture(const std::string& id);
    void place(DesktopWindow& window);
    void placeAll();
    void reportMonitors();
    void followScale();
    std::vector<Monitor> monitors() const;
    std::string pointerMonitor() const;
    const Widget* widget(const std::string& id) const;

    static void onNameAcquired(GDBusConnection*, const gchar*, gpointer self);
    static void onNameLost(GDBusConnection*, const gchar*, gpointer self);
    static void onHostAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void onHostVanished(GDBusConnection*, const gchar*, gpointer self);
    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* signal, GVariant* parameters, gpointer self);
    static void onFrontCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                            gpointer self);
    static void onCompositedChanged(GdkScreen*, gpointer self);
    static void onMonitorsChanged(gpointer self);

    HostLog& log_;
    DesktopOptions options_;
    GMainLoop* loop_;
    GdkDisplay* display_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    GDBusNodeInfo* introspection_ = nullptr;
    GCancellable* cancellable_ = nullptr;  // the calls to the present host
    guint owner_ = 0;
    guint watch_ = 0;
    guint subscription_ = 0;
    guint registration_ = 0;
    bool hostPresent_ = false;
    bool announced_ = false;
    std::vector<Monitor> reported_;
    std::vector<Widget> widgets_;
    std::map<std::string, std::unique_ptr<DesktopWindow>> windows_;
    bool bottomLayer_ = false;  // Wayland, through layer-shell
    bool canShow_ = true;       // false on a Wayland compositor without a bottom layer
};

}  // namespace widgetd::desktop
