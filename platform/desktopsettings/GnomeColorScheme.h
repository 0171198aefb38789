#pragma once

#include "platform/desktopsettings/ColorScheme.h"

#include <gio/gio.h>

#include <functional>
#include <optional>

namespace desktop {

// GNOME's color-scheme setting, followed through GSettings. Where the schema or its key is not
// installed there is simply no value: GSettings would abort the program on either.
class GnomeColorScheme {
  public:
    // Called from the thread-default main context of the thread that created the object.
    using Report = std::function<void(std::optional<ColorScheme>)>;

    explicit GnomeColorScheme(Report changed);
    ~GnomeColorScheme();
    GnomeColorScheme(const GnomeColorScheme&) = delete;
    GnomeColorScheme& operator=(const GnomeColorScheme&) = delete;

    // Nothing when the setting does not exist here.
    std::optional<ColorScheme> current() const { return current_; }

  private:
    std::optional<ColorScheme> read() const;
    static void onChanged(GSettings* settings, const gchar* key, gpointer self);

    Report changed_;
    GSettings* settings_ = nullptr;
    std::optional<ColorScheme> current_;
};

}  // namespace desktop
