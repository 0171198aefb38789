/*
 * Shows one widget's picture in a GTK window and turns pointer gestures and presses of accessible
 * buttons into delegate calls. The picture and the place arrive separately, through showPicture()
 * and moveTo(), and present() does nothing until both are there. Size, place, name and links are
 * kept in members, so rebuild() can throw the native window away and build() can restore it from
 * them. A pointer gesture lives in `press_` from press to release, and the release decides whether
 * it was a drag, a menu request or a click.
 */
#include "platform/widgetd/desktop/DesktopWindow.h"

#include "platform/widgetd/desktop/LayerShell.h"
#include "platform/widgetd/desktop/RoundedOutline.h"

#include <cmath>

namespace widgetd::desktop {
namespace {

// How far the pointer travels before a press becomes a drag rather than a click.
constexpr double dragThreshold = 4;

// The secondary button can drag by itself; the primary one needs Alt, Control or Super, so that a
// plain primary press stays a click on the widget.
bool movesWidget(const GdkEventButton* event) {
    return event->button == GDK_BUTTON_SECONDARY ||
           (event->button == GDK_BUTTON_PRIMARY &&
            (event->state & (GDK_MOD1_MASK | GDK_CONTROL_MASK | GDK_SUPER_MASK)));
}

// What a screen reader says for a link without a title: the last part of its deep link.
std::string linkName(const LinkMap::Link& link) {
    if (!link.title.empty()) {
        return link.title;
    }
    auto slash = link.url.find_last_of('/');
    // For a URL ending in `/My%20Day` this keeps `My%20Day`, which is then unescaped to `My Day`.
    std::string last = slash == std::string::npos ? link.url : link.url.substr(slash + 1);
    char* unescaped = g_uri_unescape_string(last.c_str(), nullptr);
    // Unescaping gives null for a malformed escape, such as a lone `%` at the end; the raw text is
    // used then.
    std::string name = unescaped ? unescaped : last;
    g_free(unescaped);
    return name;
}

}  // namespace

DesktopWindow::DesktopWindow(std::string id, WindowLayer layer, bool bottomLayer,
                             WindowDelegate& delegate)
    : id_(std::move(id)), layer_(layer), bottomLayer_(bottomLayer), delegate_(delegate) {
    build();
}

DesktopWindow::~DesktopWindow() {
    if (window_) {
        // Destroying the toplevel also destroys the event box, the container and the buttons,
        // whose signal handlers hold a bare pointer to this object.
        gtk_widget_destroy(window_);
    }
    if (picture_) {
        cairo_surface_destroy(picture_);
    }
}

// Creates the window hidden, and serves both the constructor and rebuild(). On the first run there
// is no name, size or place yet, so the parts that restore them are skipped.
void DesktopWindow::build() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    GdkScreen* screen = gtk_widget_get_screen(window_);
    // Read once per build: applyShape() and draw() both go by this value, so the visual, the shape
    // and the painting agree until the next rebuild().
    composited_ = gdk_screen_is_composited(screen);
    // Transparent corners need a compositor to show the desktop through them; without one an
    // alpha channel shows black, and the window's shape cuts the corners instead.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen); rgba && composited_) {
        gtk_widget_set_visual(window_, rgba);
    }
    // Keeps GTK from painting the theme's background, which would show behind the rounded corners.
    gtk_widget_set_app_paintable(window_, TRUE);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_resizable(window, FALSE);
    if (layer_ == WindowLayer::desktop) {
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DESKTOP);
    } else {
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_NORMAL);
        gtk_window_set_keep_below(window, TRUE);
    }
    gtk_window_stick(window);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_accept_focus(window, FALSE);
    gtk_window_set_focus_on_map(window, FALSE);
    // The role tells the windows apart for session managers and scripts.
    gtk_window_set_role(window, ("widget-" + id_).c_str());
    if (bottomLayer_) {
        putOnBottomLayer(window);
    }
    if (!name_.empty()) {
        gtk_window_set_title(window, name_.c_str());
    }

    // The event box lies above the links' buttons: the pointer reaches the widget as a whole,
    // while screen readers still find and press each button.
    input_ = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(input_), FALSE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(input_), TRUE);
    // GDK delivers only the events a widget has asked for; without the motion mask no drag would
    // be noticed.
    gtk_widget_add_events(
        input_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(input_), fixed_);
    gtk_container_add(GTK_CONTAINER(window_), input_);

    // Connected after the default handler, so the picture is painted over whatever GTK draws for
    // the window and its children.
    g_signal_connect_after(window_, "draw", G_CALLBACK(&DesktopWindow::onDraw), this);
    g_signal_connect(input_, "button-press-event", G_CALLBACK(&DesktopWindow::onPress), this);
    g_signal_connect(input_, "button-release-event", G_CALLBACK(&DesktopWindow::onRelease), this);
    g_signal_connect(input_, "motion-notify-event", G_CALLBACK(&DesktopWindow::onMotion), this);
    g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(&DesktopWindow::onScaleFactor),
                     this);
    // The starting point for onScaleFactor(), which tells the delegate only of values that differ
    // from it.
    scale_ = scale();

    if (width_ > 0) {
        gtk_widget_set_size_request(fixed_, width_, height_);
        gtk_window_resize(window, width_, height_);
        applyShape();
        rebuildAccessibleButtons();
    }
    if (place_) {
        moveTo(*place_);
    }
}

// Replaces the native window while keeping what it showed. Whether it was visible must be read
// before the old window is destroyed, because build() leaves the new one hidden.
void DesktopWindow::rebuild() {
    bool shown = gtk_widget_get_visible(window_);
    if (shown) {
        place_ = box();
    }
    gtk_widget_destroy(window_);
    window_ = fixed_ = input_ = nullptr;
    // A press begun on the old window is dropped, since its release could no longer be matched to
    // that window.
    press_.reset();
    build();
    if (shown) {
        present();
    }
}

// Both inputs are checked before any member changes, which is how a failure leaves the old
// picture, links and size in place.
bool DesktopWindow::showPicture(const std::string& path, const std::string& linksJSON) {
    auto links = parseLinkMap(linksJSON);
    // Written as `!(x >= 1)` rather than `x < 1` so that a NaN size is refused too.
    if (!links || !(links->width >= 1) || !(links->height >= 1) || links->width > 4096 ||
        links->height > 4096) {
        return false;
    }
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo still returns a surface object, one in an error state, and it has to be
        // released like any other.
        cairo_surface_destroy(picture);
        return false;
    }
    // The picture was drawn for a number of device pixels per point; drawn at that scale it
    // covers the widget's points exactly, and at the monitor's own scale pixel for pixel.
    double scale = cairo_image_surface_get_width(picture) / links->width;
    cairo_surface_set_device_scale(picture, scale, scale);
    pictureScale_ = scale;
    if (picture_) {
        cairo_surface_destroy(picture_);
    }
    picture_ = picture;
    links_ = std::move(*links);
    int width = static_cast<int>(std::lround(links_.width));
    int height = static_cast<int>(std::lround(links_.height));
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        // A window that isn't resizable takes its size from what its child requests, so this
        // request is what really sets the size.
        gtk_widget_set_size_request(fixed_, width_, height_);
        gtk_window_resize(GTK_WINDOW(window_), width_, height_);
        applyShape();
    }
    // Done even when the size is unchanged, because the new map may hold other links or the same
    // ones at other places.
    rebuildAccessibleButtons();
    gtk_widget_queue_draw(window_);
    return true;
}

// The name is stored as well as shown, so that build() can title a rebuilt window. An empty name
// leaves the present title alone.
void DesktopWindow::setName(const std::string& name) {
    if (name == name_ || name.empty()) {
        return;
    }
    name_ = name;
    gtk_window_set_title(GTK_WINDOW(window_), name_.c_str());
}

void DesktopWindow::applyShape() {
    cairo_region_t* outline = widgetOutlineRegion(width_, height_);
    // Clicks only where the widget is, whether or not the corners are drawn transparent.
    gtk_widget_input_shape_combine_region(window_, outline);
    // With a compositor the shape is removed and draw() clips the corners smoothly; without one
    // this one-bit outline cuts them.
    gtk_widget_shape_combine_region(window_, composited_ ? nullptr : outline);
    cairo_region_destroy(outline);
}

void DesktopWindow::rebuildAccessibleButtons() {
    // This list is a copy made for the caller, so children can be destroyed while walking it; only
    // the list itself is freed afterwards.
    GList* children = gtk_container_get_children(GTK_CONTAINER(fixed_));
    for (GList* child = children; child; child = child->next) {
        gtk_widget_destroy(GTK_WIDGET(child->data));
    }
    g_list_free(children);
    for (std::size_t index = 0; index < links_.links.size(); ++index) {
        const auto& link = links_.links[index];
        std::string name = linkName(link);
        GtkWidget* button = gtk_button_new();
        gtk_widget_set_tooltip_text(button, nullptr);
        gtk_widget_set_can_focus(button, FALSE);
        gtk_widget_set_opacity(button, 0);  // the picture shows the button; this is for readers
        // Fractions are cut off, but never below one pixel: a link 0.6 points wide still gets a
        // button of width 1.
        gtk_widget_set_size_request(button, std::max(1, static_cast<int>(link.width)),
                                    std::max(1, static_cast<int>(link.height)));
        atk_object_set_name(gtk_widget_get_accessible(button), name.c_str());
        g_object_set_data(G_OBJECT(button), "link-index", GSIZE_TO_POINTER(index));
        g_signal_connect(
            button, "clicked", G_CALLBACK(+[](GtkButton* pressed, gpointer self) {
                auto* window = static_cast<DesktopWindow*>(self);
                auto at = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(pressed), "link-index"));
                // showPicture() replaces `links_` before it rebuilds the buttons, so the index is
                // checked against the list as it is now.
                if (at < window->links_.links.size()) {
                    window->delegate_.windowLinkActivated(window->id_, window->links_.links[at]);
                }
            }),
            this);
        gtk_fixed_put(GTK_FIXED(fixed_), button, static_cast<int>(link.x),
                      static_cast<int>(link.y));
        // Once the window is on screen present() returns early and shows no children, so a button
        // added later must be shown here.
        gtk_widget_show(button);
    }
}

// The place is remembered even while the window is hidden: present() needs it, and box() and
// rebuild() rely on it. The delegate isn't told; only a finished drag does that.
void DesktopWindow::moveTo(const Box& box) {
    place_ = box;
    if (bottomLayer_) {
        placeOnBottomLayer(GTK_WINDOW(window_), box);
    } else {
        gtk_window_move(GTK_WINDOW(window_), box.x, box.y);
    }
}

Box DesktopWindow::box() const {
    // Where the window was asked to go: until it is mapped the window system knows nothing
    // of that place yet.
    if (place_) {
        // The size comes from the current picture, not from the stored box, which may date from
        // before a change of size.
        return {place_->x, place_->y, width_, height_};
    }
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    return {x, y, width_, height_};
}

void DesktopWindow::present() {
    if (!picture_ || !place_ || gtk_widget_get_visible(window_)) {
        return;
    }
    gtk_widget_show_all(window_);
    // Some window managers place a window on map whatever it asked for; ask again.
    moveTo(*place_);
}

void DesktopWindow::draw(cairo_t* cr) {
    if (composited_) {
        cairo_save(cr);
        // SOURCE replaces the pixels with transparent ones; the default operator would blend a
        // fully transparent colour in and so change nothing.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        addWidgetOutline(cr, width_, height_);
        // The clip stays in force for the picture below, which is what rounds its corners.
        cairo_clip(cr);
    }
    if (picture_) {
        cairo_set_source_surface(cr, picture_, 0, 0);
        cairo_paint(cr);
    }
}

// The first press owns the gesture until its release. Further presses meanwhile, and the extra
// events GDK sends for double and triple clicks, are swallowed without effect.
bool DesktopWindow::pressed(const GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS || press_) {
        return true;
    }
    if (event->button != GDK_BUTTON_PRIMARY && event->button != GDK_BUTTON_SECONDARY) {
        return false;
    }
    press_ = Press{.button = event->button,
                   .moving = movesWidget(event),
                   .rootX = event->x_root,
                   .rootY = event->y_root,
                   .x = event->x,
                   .y = event->y,
                   .start = box()};
    return true;
}

bool DesktopWindow::dragged(const GdkEventMotion* event) {
    if (!press_ || !press_->moving) {
        return false;
    }
    double dx = event->x_root - press_->rootX;
    double dy = event->y_root - press_->rootY;
    // Moving 2 across and 3 down is about 3.6, still a click; 3 and 3 is about 4.2, a drag. Once
    // dragging, the pointer may come back near its start without turning the gesture into a click.
    if (!press_->dragging && std::hypot(dx, dy) < dragThreshold) {
        return true;
    }
    press_->dragging = true;
    if (bottomLayer_) {
        // A layer surface knows no root coordinates, only its own, which change each time
        // the compositor moves it, some motions later than asked: it stays put until the
        // release, whose offset from the press is then the whole way.
        return true;
    }
    // Counted from the start of the press rather than from the last position, so rounding errors
    // don't add up. `place_` keeps the old place until the release.
    gtk_window_move(GTK_WINDOW(window_), press_->start.x + static_cast<int>(std::lround(dx)),
                    press_->start.y + static_cast<int>(std::lround(dy)));
    return true;
}

bool DesktopWindow::released(const GdkEventButton* event) {
    if (!press_ || event->button != press_->button) {
        return false;
    }
    Press press = *press_;
    // Cleared before the delegate is called, so a call that leads back into this window finds no
    // press under way.
    press_.reset();
    if (press.dragging && bottomLayer_) {
        // Surface coordinates serve here because the surface stayed put: pressed at x 30 and
        // released at 130, a window that started at 200 goes to 300.
        moveTo({press.start.x + static_cast<int>(std::lround(event->x - press.x)),
                press.start.y + static_cast<int>(std::lround(event->y - press.y)), width_,
                height_});
        delegate_.windowMoved(id_, box());
    } else if (press.dragging) {
        int x = press.start.x + static_cast<int>(std::lround(event->x_root - press.rootX));
        int y = press.start.y + static_cast<int>(std::lround(event->y_root - press.rootY));
        moveTo(Box{x, y, width_, height_});
        delegate_.windowMoved(id_, *place_);
    } else if (press.button == GDK_BUTTON_SECONDARY) {
        delegate_.windowMenu(id_, reinterpret_cast<const GdkEvent*>(event));
    } else if (!press.moving) {
        // The click is reported where the button went down, not where it came up. A primary press
        // with a modifier that never became a drag matches no branch and does nothing.
        delegate_.windowClicked(id_, press.x, press.y);
    }
    return true;
}

int DesktopWindow::scale() const {
    return gtk_widget_get_scale_factor(window_);
}

void DesktopWindow::onScaleFactor(GtkWidget*, GParamSpec*, gpointer data) {
    auto* self = static_cast<DesktopWindow*>(data);
    int now = self->scale();
    // Several notifications may carry the same scale; only a real change reaches the delegate.
    if (now != self->scale_) {
        self->scale_ = now;
        self->delegate_.windowScaleChanged(self->id_, now);
    }
}

gboolean DesktopWindow::onDraw(GtkWidget*, cairo_t* cr, gpointer self) {
    static_cast<DesktopWindow*>(self)->draw(cr);
    // FALSE lets GTK go on with its other draw handlers.
    return FALSE;
}

gboolean DesktopWindow::onPress(GtkWidget*, GdkEventButton* event, gpointer self) {
    return static_cast<DesktopWindow*>(self)->pressed(event);
}

gboolean DesktopWindow::onRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
    return static_cast<DesktopWindow*>(self)->released(event);
}

gboolean DesktopWindow::onMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
    return static_cast<DesktopWindow*>(self)->dragged(event);
}

}  // namespace widgetd::desktop
