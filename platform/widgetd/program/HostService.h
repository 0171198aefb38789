#pragma once

#include "platform/desktopsettings/DesktopAppearance.h"
#include "platform/widgetd/Arrangement.h"
#include "platform/widgetd/WidgetHost.h"
#include "platform/widgetd/http/GallerySnapshots.h"

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace widgetd {

// The host on the session bus: owns the bus name, exports the object, turns method calls into
// WidgetHost requests and its events into signals. The widgets are drawn in the appearance the
// desktop asks for; the host's own setting (--appearance, SetAppearance) decides only where the
// desktop has no preference.
class HostService {
  public:
    HostService(HostOptions options, HostLog& log, GMainLoop* loop);
    ~HostService();
    HostService(const HostService&) = delete;
    HostService& operator=(const HostService&) = delete;

    // Starts the host (throws PlacementsError) and asks for the bus name. The loop quits when
    // the name is lost or cannot be had; failed() then says so.
    void start();
    bool failed() const { return failed_; }
    WidgetHost& host() { return *host_; }
    // What the desktop asks for now, else the host's own setting: "light" or "dark".
    std::string desktopAppearance() const;
    // A choice made by the person looking (the page's switch): "light" or "dark" holds against
    // the desktop's later changes; nothing gives the appearance back to the desktop.
    void holdAppearance(std::optional<std::string> appearance) { held_ = std::move(appearance); }
    // Called once the bus name is ours, so that what else the host offers starts only in the
    // one host that serves.
    void whenServing(std::function<void()> serving) { serving_ = std::move(serving); }

  private:
    static void onBusAcquired(GDBusConnection* connection, const gchar* name, gpointer self);
    static void onNameAcquired(GDBusConnection* connection, const gchar* name, gpointer self);
    static void onNameLost(GDBusConnection* connection, const gchar* name, gpointer self);
    static void onMethodCall(GDBusConnection* connection, const gchar* sender,
                             const gchar* objectPath, const gchar* interfaceName,
                             const gchar* methodName, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* onGetProperty(GDBusConnection* connection, const gchar* sender,
                                   const gchar* objectPath, const gchar* interfaceName,
                                   const gchar* propertyName, GError** error, gpointer self);

    void call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
    void followDesktop();
    void drawIn(::desktop::Appearance appearance, ::desktop::AppearanceSource source);
    void emit(const char* signal, GVariant* parameters);
    void pictureAtScale(const std::string& sender, GVariant* parameters,
                        GDBusMethodInvocation* invocation);
    void gallery(GDBusMethodInvocation* invocation);
    void gallerySnapshot(GVariant* parameters, GDBusMethodInvocation* invocation);
    static void onClientVanished(GDBusConnection* connection, const gchar* name, gpointer self);
    void watchClient(const std::string& sender);

    // Where the widgets go on the front ends' monitors.
    void place(GVariant* parameters, GDBusMethodInvocation* invocation);
    void setFamily(GVariant* parameters, GDBusMethodInvocation* invocation);
    void setPosition(GVariant* parameters, GDBusMethodInvocation* invocation);
    void setMonitors(const std::string& sender, GVariant* parameters,
                     GDBusMethodInvocation* invocation);
    void quit(GDBusMethodInvocation* invocation);
    // Asks the front end laid out for which monitor is under the pointer; "" when it cannot say.
    void askPointer(std::function<void(std::string)> answer);
    // Applies a plan: stores places, signals a change, and tells the person about widgets that
    // fit nowhere.
    void arrange(const Arrangement::Plan& plan);
    static gboolean onArrange(gpointer self);
    void refuseForRoom(GDBusMethodInvocation* invocation, const std::string& family);
    // A desktop notification (org.freedesktop.Notifications), sent without waiting.
    void notify(const std::string& summary, const std::string& body);
    GVariant* configurations() const;

    HostLog& log_;
    GMainLoop* loop_;
    std::unique_ptr<WidgetHost> host_;
    // The gallery window's previews, drawn by the extension as a program of its own.
    http::GallerySnapshots snapshots_;
    ::desktop::Appearance ownAppearance_;
    std::unique_ptr<::desktop::DesktopAppearance> desktopAppearance_;
    std::optional<std::string> held_;
    GDBusNodeInfo* introspection_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    guint ownerId_ = 0;
    guint registrationId_ = 0;
    bool owned_ = false;
    bool failed_ = false;
    std::function<void()> serving_;
    // The bus clients that want scales of their own, watched so that their wants end with them.
    std::map<std::string, guint> clientWatches_;
    std::unique_ptr<Arrangement> arrangement_;
    std::vector<std::string> unfit_;  // the widgets the person was last told have no room
    guint arrangeSource_ = 0;
};

}  // namespace widgetd
