#pragma once

#include "platform/widgetd/HostLog.h"
#include "platform/widgetd/WidgetHost.h"
#include "platform/widgetd/desktop/DesktopLayout.h"
#include "platform/widgetd/desktop/DesktopOptions.h"
#include "platform/widgetd/desktop/DesktopWindow.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace widgetd::desktop {

// The placed widgets as windows on the desktop, kept in step with the host: one window per
// placement, repainted when that widget's picture changes, placed where the user left it.
class DesktopFront final : private WidgetHostObserver, private WindowDelegate {
  public:
    DesktopFront(WidgetHost& host, HostLog& log, DesktopOptions options);
    ~DesktopFront();
    DesktopFront(const DesktopFront&) = delete;
    DesktopFront& operator=(const DesktopFront&) = delete;

    // Opens the display and shows the widgets; false, with the reason in the log, when there
    // is no display to show them on.
    bool start();

  private:
    void pictureChanged(const std::string& id) override;
    void placementsChanged() override;
    void windowClicked(const std::string& id, double x, double y) override;
    void windowMoved(const std::string& id, const Box& box) override;
    void windowMenu(const std::string& id, const GdkEvent* event) override;
    void windowLinkActivated(const std::string& id, const LinkMap::Link& link) override;
    void windowScaleChanged(const std::string& id, int scale) override;

    void sync();
    void refresh(DesktopWindow& window);
    void place(DesktopWindow& window);
    void placeAll();
    void followScale();
    std::vector<Monitor> monitors() const;
    const Placement* placement(const std::string& id) const;

    static void onCompositedChanged(GdkScreen*, gpointer self);
    static void onMonitorsChanged(GdkDisplay*, GdkMonitor*, gpointer self);

    WidgetHost& host_;
    HostLog& log_;
    DesktopOptions options_;
    GdkDisplay* display_ = nullptr;
    std::map<std::string, std::unique_ptr<DesktopWindow>> windows_;
    std::map<std::string, bool> placed_;  // whether the window has had its place
    bool started_ = false;
    bool bottomLayer_ = false;  // Wayland, through layer-shell
    bool canShow_ = true;       // false on a Wayland compositor without a bottom layer
};

}  // namespace widgetd::desktop
