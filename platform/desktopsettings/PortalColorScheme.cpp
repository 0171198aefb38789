#include "platform/desktopsettings/PortalColorScheme.h"

#include <algorithm>

namespace desktop {

namespace {

constexpr char portalName[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char settingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char appearanceNamespace[] = "org.freedesktop.appearance";
constexpr char colorSchemeKey[] = "color-scheme";

GVariant* finishCall(GObject* source, GAsyncResult* result, GError** error) {
    return g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error);
}

// A cancelled call belongs to an object already destroyed: its callback must not touch it.
bool cancelled(GError* error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return true;
    }
    return false;
}

std::optional<ColorScheme> onlyValue(GVariant* reply) {
    GVariant* value = g_variant_get_child_value(reply, 0);
    auto scheme = portalColorScheme(value);
    g_variant_unref(value);
    return scheme;
}

}  // namespace

PortalColorScheme::PortalColorScheme(GDBusConnection* bus, std::chrono::milliseconds timeLimit,
                                     Report report)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))),
      cancellable_(g_cancellable_new()),
      report_(std::move(report)),
      deadline_(g_get_monotonic_time() +
                std::chrono::duration_cast<std::chrono::microseconds>(timeLimit).count()) {
    // Subscribed before reading, so a change made while the read is on its way is not lost.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, portalName, settingsInterface, "SettingChanged", portalPath, appearanceNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalColorScheme::onSettingChanged, this, nullptr);
    read("ReadOne");
}

PortalColorScheme::~PortalColorScheme() {
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    g_object_unref(bus_);
}

int PortalColorScheme::remainingMilliseconds() const {
    gint64 remaining = (deadline_ - g_get_monotonic_time()) / 1000;
    // At least a millisecond: a timeout of 0 or -1 would mean GDBus's own default of 25 s.
    return static_cast<int>(std::clamp<gint64>(remaining, 1, G_MAXINT));
}

void PortalColorScheme::read(const char* method) {
    askedReadOne_ = method == std::string_view("ReadOne");
    // Auto-start stays allowed: the portal is normally started by the bus on first use. When no
    // service provides it, the bus answers ServiceUnknown at once.
    g_dbus_connection_call(bus_, portalName, portalPath, settingsInterface, method,
                           g_variant_new("(ss)", appearanceNamespace, colorSchemeKey),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, remainingMilliseconds(),
                           cancellable_, &PortalColorScheme::onReply, this);
}

void PortalColorScheme::onReply(GObject* source, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* reply = finishCall(source, result, &error);
    if (cancelled(error)) {
        return;
    }
    auto* portal = static_cast<PortalColorScheme*>(self);
    if (reply != nullptr) {
        portal->finishRead(onlyValue(reply));
        g_variant_unref(reply);
        return;
    }
    // Portals before version 2 have only Read.
    bool older =
        portal->askedReadOne_ && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    g_error_free(error);
    if (older) {
        portal->read("Read");
    } else {
        portal->finishRead(std::nullopt);
    }
}

void PortalColorScheme::finishRead(std::optional<ColorScheme> scheme) {
    // A change signalled while the read was on its way is newer than a read that failed; a
    // reply that did arrive was sent after that signal, so it is at least as new.
    if (scheme || !signalledDuringRead_) {
        current_ = scheme;
    }
    reading_ = false;
    report_(current_);
}

void PortalColorScheme::onSettingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar*, GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
        return;
    }
    const gchar* key = nullptr;
    g_variant_get_child(parameters, 1, "&s", &key);
    if (std::string_view(key) != colorSchemeKey) {
        return;
    }
    GVariant* value = g_variant_get_child_value(parameters, 2);
    auto scheme = portalColorScheme(value);
    g_variant_unref(value);
    if (!scheme) {
        return;
    }
    auto* portal = static_cast<PortalColorScheme*>(self);
    portal->current_ = scheme;
    if (portal->reading_) {
        // Reported with the read's answer, so the first report stays the end of the read.
        portal->signalledDuringRead_ = true;
    } else {
        portal->report_(scheme);
    }
}

}  // namespace desktop
