#pragma once

#include "platform/widgetd/DesktopLayout.h"
#include "platform/widgetd/LinkMap.h"
#include "platform/widgetd/desktop/DesktopOptions.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace widgetd::desktop {

// What a widget window asks of the front end that owns it.
class WindowDelegate {
  public:
    virtual void windowClicked(const std::string& id, double x, double y) = 0;
    virtual void windowMoved(const std::string& id, const Box& box) = 0;
    virtual void windowMenu(const std::string& id, const GdkEvent* event) = 0;
    // Activated through the accessibility tree: the link's own URL.
    virtual void windowLinkActivated(const std::string& id, const LinkMap::Link& link) = 0;
    // The window went to a monitor of another scale, or its monitor's scale changed.
    virtual void windowScaleChanged(const std::string& id, int scale) = 0;

  protected:
    ~WindowDelegate() = default;
};

// One placed widget on the desktop: an undecorated window that never takes focus, showing the
// widget's picture inside its rounded outline, on every workspace.
class DesktopWindow {
  public:
    // `bottomLayer`: a Wayland layer-shell surface rather than an X11 window.
    DesktopWindow(std::string id, WindowLayer layer, bool bottomLayer, WindowDelegate& delegate);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    const std::string& id() const { return id_; }
    // Takes a new picture (PNG) and link map; false when they cannot be read, and the window
    // keeps what it showed.
    bool showPicture(const std::string& path, const std::string& linksJSON);
    bool hasPicture() const { return picture_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Device pixels per point of the monitor the window is on.
    int scale() const;
    // Device pixels per point of the picture shown.
    double pictureScale() const { return pictureScale_; }
    void setName(const std::string& name);
    void moveTo(const Box& box);
    Box box() const;
    // Shows the window, once it has a picture and a place.
    void present();
    // Rebuilds the native window: a compositor came or went, so the visual and shape change.
    void rebuild();

  private:
    void build();
    void applyShape();
    void rebuildAccessibleButtons();
    void draw(cairo_t* cr);
    bool pressed(const GdkEventButton* event);
    bool released(const GdkEventButton* event);
    bool dragged(const GdkEventMotion* event);

    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean onPress(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean onRelease(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer self);
    static void onScaleFactor(GtkWidget*, GParamSpec*, gpointer self);

    std::string id_;
    WindowLayer layer_;
    bool bottomLayer_;
    WindowDelegate& delegate_;
    GtkWidget* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;  // holds the links' buttons, for screen readers only
    GtkWidget* input_ = nullptr;  // the event box above them that takes the pointer
    cairo_surface_t* picture_ = nullptr;
    LinkMap links_;
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    double pictureScale_ = 0;
    int scale_ = 0;  // the last scale told to the delegate
    std::optional<Box> place_;
    bool composited_ = false;

    struct Press {
        guint button = 0;
        bool moving = false;  // pressed to drag the widget, not to click it
        double rootX = 0, rootY = 0;
        double x = 0, y = 0;
        Box start;
        bool dragging = false;
    };
    std::optional<Press> press_;
};

}  // namespace widgetd::desktop
