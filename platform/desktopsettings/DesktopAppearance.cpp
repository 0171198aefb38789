/*
 * Merges the portal's and GNOME's schemes with the caller's fallback into one appearance. The
 * portal's first report settles the object; until then updates are ignored, and afterwards each
 * one is compared with the last appearance recorded.
 */
#include "platform/desktopsettings/DesktopAppearance.h"

namespace desktop {

DesktopAppearance::DesktopAppearance(GDBusConnection* sessionBus, Appearance fallback,
                                     Events events, Options options)
    : events_(std::move(events)),
      fallback_(fallback),
      reported_{fallback, AppearanceSource::fallback},
      gnome_([this](std::optional<ColorScheme>) { update(); }),
      portal_(sessionBus, options.portalTimeLimit, [this](std::optional<ColorScheme>) {
          if (settled_) {
              update();
              return;
          }
          settled_ = true;
          // Stored before the event goes out, so a handler that calls setFallback is compared with
          // the value it was just given.
          reported_ = current();
          if (events_.settled) {
              events_.settled(reported_.appearance, reported_.source);
          }
      }) {}

ResolvedAppearance DesktopAppearance::current() const {
    return resolveAppearance(portal_.current(), gnome_.current(), fallback_);
}

void DesktopAppearance::setFallback(Appearance fallback) {
    fallback_ = fallback;
    update();
}

void DesktopAppearance::update() {
    if (!settled_) {
        return;
    }
    ResolvedAppearance now = current();
    bool changed = now.appearance != reported_.appearance;
    // Kept even when only the source moved, such as dark from portal to dark from gnome, which
    // raises no event.
    reported_ = now;
    if (changed && events_.changed) {
        events_.changed(now.appearance, now.source);
    }
}

}  // namespace desktop
