#pragma once

#include "platform/widgetd/DesktopLayout.h"

#include <gtk/gtk.h>

namespace widgetd::desktop {

// On Wayland a program cannot place its own windows, nor put them on the desktop; compositors
// that implement the layer-shell protocol (KDE, the wlroots family) offer a bottom layer for
// that, which GNOME does not.
bool isWayland(GdkDisplay* display);
bool layerShellAvailable();

// Puts a window, before it is shown, on the bottom layer, never taking the keyboard.
void putOnBottomLayer(GtkWindow* window);
// Places a window of the bottom layer at `box` in the desktop's logical coordinates: anchored
// to the top-left corner of the monitor holding the box, at the box's distance from it.
void placeOnBottomLayer(GtkWindow* window, const Box& box);

}  // namespace widgetd::desktop
