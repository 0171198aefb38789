/*
 * Shows the host's widgets as desktop windows and follows the host over the session bus. start()
 * connects and claims the front end's name; acquiring it begins the watch for the host. When the
 * host appears, scale and monitors are sent, and the reply to the monitors leads through
 * readWidgets and takeWidgets to sync. A new window asks for its picture and is placed once that
 * arrives. widgets_ holds the host's last list and windows_ the windows made from it; both are
 * emptied when the host comes or goes. Replies arrive later on the main loop, so handlers look
 * windows up again by id.
 */
#include "platform/widgetd/desktop/DesktopFront.h"

#include "platform/widgetd/HostInterface.h"
#include "platform/widgetd/desktop/LayerShell.h"

#include <algorithm>
#include <cstring>

namespace widgetd::desktop {
namespace {

// Owned by the session's one desktop front end, however it was started (autostart entry, user
// unit, `serve --desktop`).
constexpr char frontBusName[] = "app.tavrinel.WidgetDesktop";

// Drawing a widget anew may take the extension a while; the bus's default 25 s is too short
// under load, and a later PictureChanged asks again anyway.
constexpr int pictureCallMs = 120000;

// A family that is neither small nor large gets the medium label, unknown names included.
const char* familyLabel(const std::string& family) {
    if (family == "small") {
        return "Pequeno";
    }
    if (family == "large") {
        return "Grande";
    }
    return "Médio";
}

struct MenuChoice {
    std::function<void()> chosen;
};

// Picking another radio item activates two items: the one switched on and the one switched off.
// Going from small to large, the small item arrives here inactive and is dropped, so only large
// reaches its handler. Plain items are not check items and pass straight through.
void onMenuChoice(GtkMenuItem* item, gpointer data) {
    if (GTK_IS_CHECK_MENU_ITEM(item) &&
        !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) {
        return;
    }
    static_cast<MenuChoice*>(data)->chosen();
}

// A missing key and a value that is not a string both give an empty string. The text is copied, so
// it outlives the entry it came from.
std::string lookupText(GVariant* entry, const char* key) {
    const char* value = nullptr;
    return g_variant_lookup(entry, key, "&s", &value) ? value : "";
}

// Returns a floating reference, which the builder it is added to takes over.
GVariant* packBox(const Box& box) {
    return g_variant_new("(iiii)", box.x, box.y, box.width, box.height);
}

// Allocated by DesktopFront::call and freed by onCallDone, whether the call succeeded, failed or
// was cancelled. The log is borrowed and is used only when done is empty.
struct PendingCall {
    std::function<void(GVariant*, const GError*)> done;
    std::string method;
    HostLog* log;
};

// With a done handler, a failure is passed on as a null reply plus the error and is not logged
// here; without one, it is logged under the method's name. The reply is released once done
// returns, so strings borrowed from it must be copied to be kept.
void onCallDone(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Cancelled: the host went away, or the front end is ending; nothing of it may be touched.
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;
    }
    if (pending->done) {
        pending->done(reply, error);
    } else if (error) {
        g_dbus_error_strip_remote_error(error);
        pending->log->write(pending->method + " recusado: " + error->message);
    }
    if (reply) {
        g_variant_unref(reply);
    }
    g_clear_error(&error);
}

// The gallery is a program of its own, one per session: starting it again shows the open one.
void openGallery(GtkMenuItem*, gpointer) {
    // Starts the very binary that is running, wherever it is installed. If the link cannot be
    // read, the plain name is looked up on PATH instead, which is why the spawn flags differ.
    gchar* program = g_file_read_link("/proc/self/exe", nullptr);
    const gchar* arguments[] = {program ? program : "widgetd", "gallery", nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, const_cast<gchar**>(arguments), nullptr,
                       program ? G_SPAWN_DEFAULT : G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                       &error)) {
        g_warning("não consegui abrir a galeria: %s", error->message);
        g_clear_error(&error);
    }
    g_free(program);
}

}  // namespace

DesktopFront::DesktopFront(HostLog& log, DesktopOptions options, GMainLoop* loop)
    : log_(log), options_(options), loop_(loop) {}

// start() may have stopped at several points, so each step is undone only if it was done.
// Cancelling comes first: replies still on their way then end in onCallDone without touching this
// object. The screen and display outlive it, so their handlers are disconnected by hand, and the
// windows go while the delegate they were given still exists.
DesktopFront::~DesktopFront() {
    if (cancellable_) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
    if (watch_) {
        g_bus_unwatch_name(watch_);
    }
    if (owner_) {
        g_bus_unown_name(owner_);
    }
    if (bus_) {
        if (subscription_) {
            g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        }
        if (registration_) {
            g_dbus_connection_unregister_object(bus_, registration_);
        }
    }
    if (display_) {
        g_signal_handlers_disconnect_by_data(gdk_display_get_default_screen(display_), this);
        g_signal_handlers_disconnect_by_data(display_, this);
    }
    windows_.clear();
    g_clear_object(&bus_);
    if (introspection_) {
        g_dbus_node_info_unref(introspection_);
    }
}

// False means the front end cannot run: no display or no session bus. True does not yet mean that
// it shows widgets: without layer-shell on Wayland it returns before connecting to the bus, and
// otherwise the claim to the name is settled later, on the main loop.
bool DesktopFront::start() {
    if (!gtk_init_check(nullptr, nullptr)) {
        log_.write("sem tela para mostrar os widgets (DISPLAY ou WAYLAND_DISPLAY)");
        return false;
    }
    display_ = gdk_display_get_default();
    if (isWayland(display_)) {
        bottomLayer_ = layerShellAvailable();
        if (!bottomLayer_) {
            // Said once: the host keeps the widgets current, and its page shows them.
            canShow_ = false;
            log_.write(
                "este compositor Wayland não oferece a camada de fundo (layer-shell, como "
                "no GNOME): os widgets não aparecem na área de trabalho; veja-os na "
                "página do host");
            return true;
        }
    }
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) {
        log_.write(std::string("sem barramento de sessão do D-Bus: ") + error->message);
        g_clear_error(&error);
        return false;
    }
    // The session's bus ending is the session ending: the front end ends with it.
    g_dbus_connection_set_exit_on_close(bus_, TRUE);
    // The object is registered before the name is claimed, so that whoever finds the name on the
    // bus also finds its methods. The host's signals are subscribed to here too, but onSignal
    // drops them until the host is known to be present.
    introspection_ = g_dbus_node_info_new_for_xml(introspectionXML, nullptr);
    if (GDBusInterfaceInfo* front =
            g_dbus_node_info_lookup_interface(introspection_, frontInterfaceName)) {
        static const GDBusInterfaceVTable vtable{&DesktopFront::onFrontCall, nullptr, nullptr, {}};
        registration_ = g_dbus_connection_register_object(bus_, frontObjectPath, front, &vtable,
                                                          this, nullptr, nullptr);
    }
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, busName, interfaceName, nullptr, objectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &DesktopFront::onSignal, this, nullptr);
    GdkScreen* screen = gdk_display_get_default_screen(display_);
    g_signal_connect(screen, "composited-changed", G_CALLBACK(&DesktopFront::onCompositedChanged),
                     this);
    g_signal_connect_swapped(screen, "monitors-changed",
                             G_CALLBACK(&DesktopFront::onMonitorsChanged), this);
    g_signal_connect_swapped(display_, "monitor-added",
                             G_CALLBACK(&DesktopFront::onMonitorsChanged), this);
    g_signal_connect_swapped(display_, "monitor-removed",
                             G_CALLBACK(&DesktopFront::onMonitorsChanged), this);
    // Without queueing, a second front end in the same session gets onNameLost at once, which
    // quits its main loop, instead of waiting behind the first.
    owner_ = g_bus_own_name_on_connection(bus_, frontBusName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                          &DesktopFront::onNameAcquired, &DesktopFront::onNameLost,
                                          this, nullptr);
    return true;
}

void DesktopFront::onNameAcquired(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<DesktopFront*>(data);
    // Acquiring the name again keeps the watch already in place, so one host appearance is not
    // handled twice.
    if (self->watch_) {
        return;
    }
    // Watching with auto-start starts the host when none runs; later it is only waited for,
    // so that `widgetd quit` ends it for good until someone asks for it again.
    self->watch_ = g_bus_watch_name_on_connection(
        self->bus_, busName, G_BUS_NAME_WATCHER_FLAGS_AUTO_START, &DesktopFront::onHostAppeared,
        &DesktopFront::onHostVanished, self, nullptr);
}

void DesktopFront::onNameLost(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<DesktopFront*>(data);
    self->log_.write("outra área de trabalho já mostra os widgets nesta sessão");
    g_main_loop_quit(self->loop_);
}

// Sends one asynchronous call to the host. A replyType makes GDBus turn a reply of another type
// into an error, so done can unpack what it gets without checking; null accepts any reply. An
// empty done leaves failures to the log. While the host is absent nothing is sent and done never
// runs.
void DesktopFront::call(const char* method, GVariant* parameters, const char* replyType,
                        Done done) {
    if (!hostPresent_) {
        // The parameters usually arrive floating and no call will take them over, so they are sunk
        // and released here.
        if (parameters) {
            g_variant_unref(g_variant_ref_sink(parameters));
        }
        return;
    }
    // Auto-start is off so that a stray call does not bring back a host that was told to quit.
    g_dbus_connection_call(
        bus_, busName, objectPath, interfaceName, method, parameters,
        replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        std::strcmp(method, "GetPictureAtScale") == 0 ? pictureCallMs : -1, cancellable_,
        &onCallDone, new PendingCall{std::move(done), method, &log_});
}

void DesktopFront::onHostAppeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    static_cast<DesktopFront*>(data)->hostAppeared();
}

void DesktopFront::onHostVanished(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<DesktopFront*>(data)->hostVanished();
}

void DesktopFront::hostAppeared() {
    if (cancellable_) {
        g_cancellable_cancel(cancellable_);
        g_object_unref(cancellable_);
    }
    // A cancelled GCancellable stays cancelled, so each connection to the host needs a new one;
    // reusing the old one would make its calls fail at once.
    cancellable_ = g_cancellable_new();
    hostPresent_ = true;
    // Every appearance reads the whole state again: nothing is assumed from before.
    widgets_.clear();
    windows_.clear();
    reported_.clear();
    // The kinds' names and sizes come with the configurations.
    call("InvalidateConfigurationRecommendations", nullptr, nullptr);
    // The widgets are not asked for here: reported_ was just cleared, so reportMonitors is sure to
    // send the monitors, and its reply handler calls readWidgets.
    followScale();
    reportMonitors();
}

// Also runs at the start if the host is not on the bus yet; cancellable_ is then still null and
// the second message applies. Cancelling keeps late replies from reaching the handlers, and
// clearing the windows takes the widgets off the desktop until hostAppeared reads them again.
void DesktopFront::hostVanished() {
    if (cancellable_) {
        g_cancellable_cancel(cancellable_);
    }
    if (hostPresent_) {
        log_.write("o host saiu do barramento; os widgets voltam quando ele voltar");
    } else if (!announced_) {
        log_.write("o host não está rodando; esperando por ele no barramento");
    }
    hostPresent_ = false;
    widgets_.clear();
    windows_.clear();
    reported_.clear();
}

void DesktopFront::onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                            const gchar* signal, GVariant* parameters, gpointer data) {
    auto* self = static_cast<DesktopFront*>(data);
    if (!self->hostPresent_) {
        return;
    }
    // The type is checked first because g_variant_get needs a format that matches the value.
    // PlacementsChanged needs no such check, as its parameters are not read.
    if (g_strcmp0(signal, "PictureChanged") == 0 &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
        const char* id = nullptr;
        g_variant_get(parameters, "(&s&s)", &id, nullptr);
        self->askPicture(id);
    } else if (g_strcmp0(signal, "PlacementsChanged") == 0) {
        self->readWidgets();
    }
}

// The front end's own interface, which the host calls to put new widgets under the pointer.
void DesktopFront::onFrontCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                               gpointer data) {
    // Each branch answers the invocation exactly once, which also releases it. An empty monitor
    // name is a valid answer and means that the pointer's monitor is unknown.
    auto* self = static_cast<DesktopFront*>(data);
    if (g_strcmp0(method, "GetPointerMonitor") == 0) {
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(s)", self->pointerMonitor().c_str()));
    } else {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "sem o método %s", method);
    }
}

void DesktopFront::readWidgets() {
    call("GetCurrentConfigurations", nullptr, "(aa{sv})", [this](GVariant* reply, const GError*) {
        if (reply) {
            takeWidgets(reply);
        }
    });
}

// Replaces the whole list with the host's answer and then lets sync bring the windows in line.
// Entries without an id are left out, since windows are found by id.
void DesktopFront::takeWidgets(GVariant* reply) {
    std::vector<Widget> widgets;
    GVariant* list = g_variant_get_child_value(reply, 0);
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    while (GVariant* entry = g_variant_iter_next_value(&iter)) {
        Widget widget{.id = lookupText(entry, "id"),
                      .family = lookupText(entry, "family"),
                      .name = lookupText(entry, "name"),
                      .families = {},
                      .position = std::nullopt};
        DesktopPosition position{lookupText(entry, "monitor"), 0, 0};
        // A position counts only if the monitor, x and y are all there, with x and y as doubles.
        // Otherwise it stays empty, and sync gives the widget no window.
        if (!position.monitor.empty() && g_variant_lookup(entry, "x", "d", &position.x) &&
            g_variant_lookup(entry, "y", "d", &position.y)) {
            widget.position = position;
        }
        GVariantIter* families = nullptr;
        if (g_variant_lookup(entry, "families", "as", &families)) {
            const char* family = nullptr;
            while (g_variant_iter_next(families, "&s", &family)) {
                widget.families.emplace_back(family);
            }
            g_variant_iter_free(families);
        }
        if (!widget.id.empty()) {
            widgets.push_back(std::move(widget));
        }
        // g_variant_iter_next_value hands over a reference for each entry, so it is released here,
        // after its strings have been copied.
        g_variant_unref(entry);
    }
    g_variant_unref(list);
    widgets_ = std::move(widgets);
    sync();
}

// The pointer leads into widgets_ and is good only until that list is replaced or cleared; use it
// at once and do not keep it in a callback.
const DesktopFront::Widget* DesktopFront::widget(const std::string& id) const {
    auto found = std::find_if(widgets_.begin(), widgets_.end(),
                              [&](const Widget& widget) { return widget.id == id; });
    return found == widgets_.end() ? nullptr : &*found;
}

// A window for every widget the host found room for; none for the others.
void DesktopFront::sync() {
    if (!canShow_) {
        return;
    }
    // Windows whose widget is gone or has lost its position are closed first, so the loop below
    // only adds or updates.
    std::erase_if(windows_, [&](const auto& entry) {
        const Widget* shown = widget(entry.first);
        return !shown || !shown->position;
    });
    for (const auto& widget : widgets_) {
        if (!widget.position) {
            continue;
        }
        // A missing id creates an empty slot, which is filled at once. A new window has no picture
        // and so cannot be placed yet: askPicture does that when the reply comes. A window that
        // already exists keeps its picture and is only renamed and moved.
        auto& window = windows_[widget.id];
        if (!window) {
            window = std::make_unique<DesktopWindow>(widget.id, options_.layer, bottomLayer_,
                                                     static_cast<WindowDelegate&>(*this));
            window->setName(widget.name);
            askPicture(widget.id);
        } else {
            window->setName(widget.name);
            place(*window);
        }
    }
}

// Asks for the picture at the window's own scale, limited to 1 to 3: a scale of 4 asks for 3. An
// id without a window is ignored, so a PictureChanged for a widget that is not shown costs no
// call.
void DesktopFront::askPicture(const std::string& id) {
    auto found = windows_.find(id);
    if (found == windows_.end()) {
        return;
    }
    const int scale = std::clamp(found->second->scale(), 1, 3);
    call("GetPictureAtScale", g_variant_new("(su)", id.c_str(), static_cast<guint32>(scale)),
         "(ss)", [this, id](GVariant* reply, const GError*) {
             // The window may have been closed or replaced while the call was on its way, so it is
             // looked up by id again; the lambda holds a copy of the id, not a pointer to the
             // window.
             auto window = windows_.find(id);
             if (!reply || window == windows_.end()) {
                 return;
             }
             const char* path = nullptr;
             const char* links = nullptr;
             g_variant_get(reply, "(&s&s)", &path, &links);
             // An empty path leaves the window as it is, with whatever picture it had.
             if (!*path) {
                 return;
             }
             if (!window->second->showPicture(path, links)) {
                 log_.write("não consegui mostrar a imagem de " + id + ": " + path);
                 return;
             }
             // Placement depends on the window's width and height and needs a picture, so it comes
             // after showPicture.
             place(*window->second);
         });
}

// At the place the host gave, in this front end's pixels; shown once it has a picture.
void DesktopFront::place(DesktopWindow& window) {
    const Widget* shown = widget(window.id());
    auto screens = monitors();
    if (!shown || !shown->position || !window.hasPicture() || screens.empty()) {
        return;
    }
    // Without a box the window stays where it is. An unchanged box skips the move, but the window
    // is still presented, which a first picture needs.
    if (auto box = placeAt(*shown->position, window.width(), window.height(), screens)) {
        if (window.box() != *box) {
            window.moveTo(*box);
        }
        window.present();
    }
}

void DesktopFront::placeAll() {
    for (auto& [id, window] : windows_) {
        place(*window);
    }
}

std::vector<Monitor> DesktopFront::monitors() const {
    std::vector<Monitor> list;
    if (!display_) {
        return list;
    }
    int count = gdk_display_get_n_monitors(display_);
    for (int index = 0; index < count; ++index) {
        GdkMonitor* monitor = gdk_display_get_monitor(display_, index);
        GdkRectangle geometry;
        GdkRectangle workarea;
        gdk_monitor_get_geometry(monitor, &geometry);
        gdk_monitor_get_workarea(monitor, &workarea);
        const char* model = gdk_monitor_get_model(monitor);
        // A monitor without a model is named by its index, such as monitor-0. When a name is
        // already taken the index is added: two monitors of model X become X and X-1.
        std::string name = model && *model ? model : "monitor-" + std::to_string(index);
        // Names are how the host tells monitors apart; some X servers give all one name.
        if (monitorNamed(name, list)) {
            name += "-" + std::to_string(index);
        }
        list.push_back({name,
                        {geometry.x, geometry.y, geometry.width, geometry.height},
                        {workarea.x, workarea.y, workarea.width, workarea.height},
                        gdk_monitor_is_primary(monitor) != FALSE});
    }
    // If the monitor picked as primary does not carry the mark itself, the first one is marked, so
    // that a list that is not empty names a primary monitor.
    if (!list.empty() && !primaryMonitor(list)->primary) {
        list.front().primary = true;
    }
    return list;
}

std::string DesktopFront::pointerMonitor() const {
    // Wayland keeps the pointer's place from clients.
    if (!display_ || isWayland(display_)) {
        return "";
    }
    GdkSeat* seat = gdk_display_get_default_seat(display_);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) {
        return "";
    }
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    auto screens = monitors();
    for (const auto& monitor : screens) {
        // The pointer is tested as a box of one by one pixel at its position. If no monitor
        // contains it, the answer is empty, as on Wayland.
        if (monitor.geometry.contains(Box{x, y, 1, 1})) {
            return monitor.name;
        }
    }
    return "";
}

// The monitors as the host lays out on them: sent when they change, and on every connection.
void DesktopFront::reportMonitors() {
    // Unchanged monitors are not sent again; the windows are only put back in their places. An
    // empty reported_ always counts as a change, which is how hostAppeared forces a report to a
    // host that has just started.
    auto screens = monitors();
    if (!hostPresent_ || (screens == reported_ && !reported_.empty())) {
        placeAll();
        return;
    }
    reported_ = screens;
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("aa{sv}"));
    for (const auto& monitor : screens) {
        GVariantBuilder entry;
        g_variant_builder_init(&entry, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&entry, "{sv}", "name", g_variant_new_string(monitor.name.c_str()));
        g_variant_builder_add(&entry, "{sv}", "geometry", packBox(monitor.geometry));
        g_variant_builder_add(&entry, "{sv}", "workarea", packBox(monitor.workarea));
        g_variant_builder_add(&entry, "{sv}", "primary", g_variant_new_boolean(monitor.primary));
        g_variant_builder_add_value(&list, g_variant_builder_end(&entry));
    }
    // The widgets are read only after the host has answered, so that their positions can follow
    // from these monitors. A refusal is logged and the widgets are read all the same. announced_
    // limits the first message to once, however often the host comes back.
    call("SetMonitors", g_variant_new("(aa{sv})", &list), nullptr,
         [this](GVariant*, const GError* error) {
             if (error) {
                 log_.write(std::string("o host recusou os monitores: ") + error->message);
             }
             if (!announced_ && canShow_) {
                 announced_ = true;
                 log_.write(std::string("mostrando os widgets na área de trabalho (") +
                            (bottomLayer_ ? "Wayland, camada de fundo"
                             : gdk_screen_is_composited(gdk_display_get_default_screen(display_))
                                 ? "com compositor"
                                 : "sem compositor") +
                            ")");
             }
             log_.write("área de trabalho ligada ao host");
             readWidgets();
         });
}

// The host's own scale, that of its other bus clients, is the primary monitor's: most widgets
// sit there, so it is rarely a scale drawn for nobody. Each window asks for its own monitor's.
void DesktopFront::followScale() {
    // GDK may know no primary monitor; the first one then stands in, and with no monitor at all
    // the scale is 1.
    GdkMonitor* primary = gdk_display_get_primary_monitor(display_);
    if (!primary && gdk_display_get_n_monitors(display_) > 0) {
        primary = gdk_display_get_monitor(display_, 0);
    }
    int scale = primary ? gdk_monitor_get_scale_factor(primary) : 1;
    call("SetScale", g_variant_new("(u)", static_cast<guint32>(std::clamp(scale, 1, 3))), nullptr);
}

void DesktopFront::windowClicked(const std::string& id, double x, double y) {
    // The host resolves the point and opens the link, as for a click from its bus.
    call("Click", g_variant_new("(sdd)", id.c_str(), x, y), "(s)");
}

void DesktopFront::windowLinkActivated(const std::string& id, const LinkMap::Link& link) {
    // A link activated without a pointer position is sent as a click on its centre: x 10 and width
    // 40 give 30.
    call("Click",
         g_variant_new("(sdd)", id.c_str(), link.x + link.width / 2, link.y + link.height / 2),
         "(s)");
}

void DesktopFront::windowScaleChanged(const std::string& id, int scale) {
    if (!windows_.contains(id)) {
        return;
    }
    log_.write("widget " + id + " num monitor de escala " + std::to_string(scale));
    // The picture is asked for first, since the one shown was drawn for the old scale. followScale
    // then covers the case where the primary monitor is the one that changed.
    askPicture(id);
    followScale();
    // The same points are more pixels now: the monitors' sizes in points changed, and the host
    // lays out again; meanwhile each window goes to its place on its monitor as it is now.
    reportMonitors();
}

// Turns the window's new box into a position on its monitor and sends that to the host. widgets_
// keeps the old position until the list is read again. A box for which no monitor is found is not
// reported.
void DesktopFront::windowMoved(const std::string& id, const Box& box) {
    auto screens = monitors();
    const Monitor* monitor = monitorFor(box, screens);
    if (!monitor) {
        return;
    }
    DesktopPosition position = positionOn(*monitor, box);
    // The host may move it on, to free room; it says so with PlacementsChanged.
    call("SetPosition",
         g_variant_new("(ssdd)", id.c_str(), position.monitor.c_str(), position.x, position.y),
         nullptr);
}

// Builds a new menu for each request. The choices run later, when the widget list may have been
// replaced, so their lambdas hold copies of the id and family and do not use shown.
void DesktopFront::windowMenu(const std::string& id, const GdkEvent* event) {
    const Widget* shown = widget(id);
    if (!shown) {
        return;
    }
    GtkWidget* menu = gtk_menu_new();
    GSList* group = nullptr;
    auto add = [&](GtkWidget* item, std::function<void()> chosen) {
        auto* choice = new MenuChoice{std::move(chosen)};
        // The closure owns the choice: GLib calls the deleter when the handler is disconnected, at
        // the latest when the item is destroyed with its menu.
        g_signal_connect_data(
            item, "activate", G_CALLBACK(&onMenuChoice), choice,
            +[](gpointer data, GClosure*) { delete static_cast<MenuChoice*>(data); },
            GConnectFlags(0));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    };
    for (const auto& family : shown->families) {
        GtkWidget* item = gtk_radio_menu_item_new_with_label(group, familyLabel(family));
        group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(item));
        // The state is set before the handler is connected, so marking the current family is not
        // taken for a choice. If this switches off an earlier item, whose handler is already
        // connected, onMenuChoice sees it inactive and drops it.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), family == shown->family);
        add(item, [this, id, family] {
            call("SetFamily", g_variant_new("(ss)", id.c_str(), family.c_str()), nullptr);
        });
    }
    // The group stays null when the widget lists no families; the menu then starts without a
    // separator.
    if (group) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    }
    GtkWidget* gallery = gtk_menu_item_new_with_label("Adicionar widgets…");
    g_signal_connect(gallery, "activate", G_CALLBACK(&openGallery), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gallery);
    add(gtk_menu_item_new_with_label("Remover widget"),
        [this, id] { call("Remove", g_variant_new("(s)", id.c_str()), nullptr); });
    gtk_widget_show_all(menu);
    // The chosen item is activated after the menu is deactivated: destroy it only later.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         g_idle_add(
                             +[](gpointer done) {
                                 gtk_widget_destroy(GTK_WIDGET(done));
                                 return G_SOURCE_REMOVE;
                             },
                             shell);
                     }),
                     nullptr);
    gtk_menu_popup_at_pointer(GTK_MENU(menu), event);
}

// Gaining or losing a compositor rebuilds the windows where they are; the host is not told and no
// widget list is read.
void DesktopFront::onCompositedChanged(GdkScreen*, gpointer data) {
    auto* self = static_cast<DesktopFront*>(data);
    for (auto& [id, window] : self->windows_) {
        window->rebuild();
    }
}

// Connected swapped, so the object comes first and one function serves three signals with
// different arguments. Plugging in a monitor can raise more than one of them; reportMonitors sends
// only the first time the list differs.
void DesktopFront::onMonitorsChanged(gpointer data) {
    auto* self = static_cast<DesktopFront*>(data);
    self->followScale();
    self->reportMonitors();
}

}  // namespace widgetd::desktop
