/*
 * Reads one GNOME setting at construction and again on each change signal, caching the result and
 * passing changes on. The schema and key are looked up first; if either is absent, settings_ stays
 * null, no signal is connected and current() stays empty.
 */
#include "platform/desktopsettings/GnomeColorScheme.h"

namespace desktop {

namespace {

constexpr char interfaceSchema[] = "org.gnome.desktop.interface";
// The signal name in the constructor spells this key out again, so the two must change together.
constexpr char colorSchemeKey[] = "color-scheme";

}  // namespace

GnomeColorScheme::GnomeColorScheme(Report changed) : changed_(std::move(changed)) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return;
    }
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, interfaceSchema, TRUE);
    if (schema == nullptr) {
        return;
    }
    // GNOME releases before 42 have the schema without this key.
    if (g_settings_schema_has_key(schema, colorSchemeKey)) {
        settings_ = g_settings_new_full(schema, nullptr, nullptr);
        g_signal_connect(settings_, "changed::color-scheme",
                         G_CALLBACK(&GnomeColorScheme::onChanged), this);
        // Also what makes GSettings watch the key: it signals only keys read since connecting.
        current_ = read();
    }
    g_settings_schema_unref(schema);
}

GnomeColorScheme::~GnomeColorScheme() {
    if (settings_ != nullptr) {
        // Disconnected first, because the settings object lives on if anything else still
        // references it, and the handler would then use a dangling pointer.
        g_signal_handlers_disconnect_by_data(settings_, this);
        g_object_unref(settings_);
    }
}

std::optional<ColorScheme> GnomeColorScheme::read() const {
    // An enum key reads as its nick.
    GVariant* value = g_settings_get_value(settings_, colorSchemeKey);
    std::optional<ColorScheme> scheme;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        scheme = gnomeColorScheme(g_variant_get_string(value, nullptr));
    }
    g_variant_unref(value);
    return scheme;
}

void GnomeColorScheme::onChanged(GSettings*, const gchar*, gpointer self) {
    auto* gnome = static_cast<GnomeColorScheme*>(self);
    // Cached before reporting, because DesktopAppearance ignores the argument and asks current()
    // instead.
    gnome->current_ = gnome->read();
    gnome->changed_(gnome->current_);
}

}  // namespace desktop
