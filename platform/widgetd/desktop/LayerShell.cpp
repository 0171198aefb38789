/*
 * Wraps the layer-shell library so that the rest of the desktop code needs no conditional
 * compilation. Built without the library, layerShellAvailable() answers false and the two placing
 * functions do nothing.
 */
#include "platform/widgetd/desktop/LayerShell.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#if TAVRINEL_HAVE_LAYER_SHELL
#include <gtk-layer-shell/gtk-layer-shell.h>
#endif

namespace widgetd::desktop {

bool isWayland([[maybe_unused]] GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
    return GDK_IS_WAYLAND_DISPLAY(display);
#else
    return false;
#endif
}

bool layerShellAvailable() {
#if TAVRINEL_HAVE_LAYER_SHELL
    return gtk_layer_is_supported();
#else
    return false;
#endif
}

void putOnBottomLayer([[maybe_unused]] GtkWindow* window) {
#if TAVRINEL_HAVE_LAYER_SHELL
    // Must come before the window is realized, and before the other layer calls on it.
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, "tavrinel-widget");
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_BOTTOM);
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    gtk_layer_set_exclusive_zone(window, 0);
    // Margins count only from anchored edges, so placeOnBottomLayer() depends on these two
    // anchors.
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
#endif
}

void placeOnBottomLayer([[maybe_unused]] GtkWindow* window, [[maybe_unused]] const Box& box) {
#if TAVRINEL_HAVE_LAYER_SHELL
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    // The box's centre picks the monitor, so a widget overlapping two goes to the one holding its
    // middle.
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_point(display, box.x + box.width / 2, box.y + box.height / 2);
    GdkRectangle geometry{0, 0, 0, 0};
    if (monitor) {
        gdk_monitor_get_geometry(monitor, &geometry);
    }
    gtk_layer_set_monitor(window, monitor);
    // Margins are relative to the monitor: x 2020 on one starting at 1920 gives 100.
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, box.x - geometry.x);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, box.y - geometry.y);
#endif
}

}  // namespace widgetd::desktop
