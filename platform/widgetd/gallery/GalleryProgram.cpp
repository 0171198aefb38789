/*
 * Runs the gallery as a GTK application around one Gallery that lives on runGallery's stack. Its
 * address travels with the activate signal: the first activation fills it, a later one finds the
 * window there and only presents it. The client's events reach the window through that same
 * Gallery, so the window has to be in place before the client starts. Teardown goes window first,
 * because the window holds a reference to the client.
 */
#include "platform/widgetd/gallery/GalleryProgram.h"

#include "platform/desktopsettings/DesktopAppearance.h"
#include "platform/widgetd/gallery/GalleryClient.h"
#include "platform/widgetd/gallery/GalleryWindow.h"

#include <gtk/gtk.h>

#include <iostream>
#include <memory>

namespace widgetd::gallery {
namespace {

constexpr char applicationId[] = "app.tavrinel.WidgetGallery";

// What lives as long as the application's one window.
struct Gallery {
    std::unique_ptr<GalleryClient> client;
    std::unique_ptr<GalleryWindow> window;
    std::unique_ptr<::desktop::DesktopAppearance> appearance;
};

// Without a session bus nothing is followed: GTK's theme setting keeps its value and the
// appearance stays null.
void followAppearance(Gallery& gallery) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        return;
    }
    auto apply = [](::desktop::Appearance appearance, ::desktop::AppearanceSource) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     appearance == ::desktop::Appearance::dark, nullptr);
    };
    gallery.appearance = std::make_unique<::desktop::DesktopAppearance>(
        bus, ::desktop::Appearance::light,
        ::desktop::DesktopAppearance::Events{.settled = apply, .changed = apply});
    g_object_unref(bus);
    // The callbacks bring later news; this applies what is known now, before the window is built.
    apply(gallery.appearance->current().appearance, {});
}

void activate(GtkApplication* application, gpointer data) {
    auto& gallery = *static_cast<Gallery*>(data);
    if (gallery.window) {
        gtk_window_present(gallery.window->window());
        return;
    }
    followAppearance(gallery);
    // The client comes first because the window's constructor takes it by reference, so these
    // handlers look the window up at each event.
    gallery.client = std::make_unique<GalleryClient>(GalleryClient::Events{
        .gallery =
            [&gallery](std::vector<GalleryKind> kinds) {
                if (gallery.window) {
                    // The previews must go before the cards are rebuilt, or showGallery would draw
                    // the new cards from the old pictures.
                    gallery.window->forgetPreviews();
                    gallery.window->showGallery(std::move(kinds));
                }
            },
        .host =
            [&gallery](bool present) {
                if (gallery.window) {
                    gallery.window->hostPresent(present);
                }
            },
    });
    gallery.window = std::make_unique<GalleryWindow>(application, *gallery.client);
    gallery.client->start();
    gtk_window_present(gallery.window->window());
}

}  // namespace

int runGallery() {
    // The window's class, by which docks match it to the desktop file of the same name.
    g_set_prgname(applicationId);
    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "widgetd: sem tela para mostrar a galeria (DISPLAY ou WAYLAND_DISPLAY)\n";
        return 1;
    }
    Gallery gallery;
    GtkApplication* application = gtk_application_new(applicationId, G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(application, "activate", G_CALLBACK(&activate), &gallery);
    // No arguments are passed on, so GApplication doesn't try to interpret the program's own
    // command line.
    const int status = g_application_run(G_APPLICATION(application), 0, nullptr);
    // The window goes with the application; what it points at goes after it.
    gallery.window.reset();
    gallery.client.reset();
    gallery.appearance.reset();
    g_object_unref(application);
    return status;
}

}  // namespace widgetd::gallery
