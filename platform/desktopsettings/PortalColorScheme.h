#pragma once

#include "platform/desktopsettings/ColorScheme.h"

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <optional>

namespace desktop {

// The settings portal's color-scheme, read once and then followed through SettingChanged.
// Asynchronous: every report comes from the thread-default main context of the thread that
// created the object, never from inside a call to it.
class PortalColorScheme {
  public:
    // The portal's value; nothing when the portal is absent, failed, was too slow or does not
    // know the key. The first report ends the initial read; later ones follow SettingChanged.
    using Report = std::function<void(std::optional<ColorScheme>)>;

    // The initial read gets `timeLimit` in all, ReadOne and the older Read together.
    PortalColorScheme(GDBusConnection* bus, std::chrono::milliseconds timeLimit, Report report);
    ~PortalColorScheme();
    PortalColorScheme(const PortalColorScheme&) = delete;
    PortalColorScheme& operator=(const PortalColorScheme&) = delete;

    std::optional<ColorScheme> current() const { return current_; }

  private:
    void read(const char* method);
    void finishRead(std::optional<ColorScheme> scheme);
    int remainingMilliseconds() const;

    static void onReply(GObject* source, GAsyncResult* result, gpointer self);
    static void onSettingChanged(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* signal, GVariant* parameters,
                                 gpointer self);

    GDBusConnection* bus_;
    GCancellable* cancellable_;
    Report report_;
    gint64 deadline_;  // monotonic microseconds
    guint subscription_ = 0;
    std::optional<ColorScheme> current_;
    bool reading_ = true;
    bool askedReadOne_ = false;  // the read on its way is ReadOne, which older portals lack
    bool signalledDuringRead_ = false;
};

}  // namespace desktop
