#pragma once

#include "platform/desktopsettings/ColorScheme.h"
#include "platform/desktopsettings/GnomeColorScheme.h"
#include "platform/desktopsettings/PortalColorScheme.h"

#include <gio/gio.h>

#include <chrono>
#include <functional>

namespace desktop {

// The appearance the desktop asks for, kept current: the settings portal's color-scheme first,
// then GNOME's, then the caller's own setting. A source with no preference is passed over, so
// the caller's setting decides only where the desktop has no say.
//
// Nothing here blocks: the portal is read asynchronously within a time limit, and every event
// comes from the thread-default main context of the thread that created the object. Destroying
// the object cancels what is still on its way; no event comes after that.
class DesktopAppearance {
  public:
    struct Options {
        // For the portal's first answer; a portal that is not installed answers at once.
        std::chrono::milliseconds portalTimeLimit{1000};
    };
    struct Events {
        // Once, when the portal has answered or the time is up: the appearance to start with,
        // even when it is the fallback.
        std::function<void(Appearance, AppearanceSource)> settled;
        // After that, each time the appearance changes; a change of source alone is not one.
        std::function<void(Appearance, AppearanceSource)> changed;
    };

    // Begins at once. `sessionBus` is kept referenced for the object's life.
    DesktopAppearance(GDBusConnection* sessionBus, Appearance fallback, Events events,
                      Options options);
    DesktopAppearance(GDBusConnection* sessionBus, Appearance fallback, Events events)
        : DesktopAppearance(sessionBus, fallback, std::move(events), Options{}) {}
    DesktopAppearance(const DesktopAppearance&) = delete;
    DesktopAppearance& operator=(const DesktopAppearance&) = delete;

    // Before settling, the best guess from what is known so far.
    ResolvedAppearance current() const;
    bool settled() const { return settled_; }

    // The caller's own setting changed. Once settled, a resulting change of appearance is
    // reported through `changed` before this returns.
    void setFallback(Appearance fallback);

  private:
    void update();

    Events events_;
    Appearance fallback_;
    bool settled_ = false;
    ResolvedAppearance reported_;
    // Declared last: their reports reach the members above.
    GnomeColorScheme gnome_;
    PortalColorScheme portal_;
};

}  // namespace desktop
