#include "platform/widgetd/desktop/DesktopFront.h"

#include "platform/widgetd/desktop/LayerShell.h"

#include <algorithm>

namespace widgetd::desktop {
namespace {

// What the windows want of the host, in its list of who wants which scale.
constexpr char scaleWanter[] = "desktop";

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
    WidgetHost* host;
    std::string id;
    std::string family;  // empty: remove the widget
};

void onMenuChoice(GtkMenuItem* item, gpointer data) {
    auto* choice = static_cast<MenuChoice*>(data);
    if (GTK_IS_CHECK_MENU_ITEM(item) &&
        !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) {
        return;
    }
    if (choice->family.empty()) {
        choice->host->remove(choice->id);
    } else {
        choice->host->setFamily(choice->id, choice->family);
    }
}

// The gallery is a program of its own, one per session: starting it again shows the open one.
void openGallery(GtkMenuItem*, gpointer) {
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

DesktopFront::DesktopFront(WidgetHost& host, HostLog& log, DesktopOptions options)
    : host_(host), log_(log), options_(options) {}

DesktopFront::~DesktopFront() {
    if (started_) {
        host_.removeObserver(*this);
        host_.dropScales(scaleWanter);
        g_signal_handlers_disconnect_by_data(gdk_display_get_default_screen(display_), this);
        g_signal_handlers_disconnect_by_data(display_, this);
    }
    windows_.clear();
}

bool DesktopFront::start() {
    if (!gtk_init_check(nullptr, nullptr)) {
        log_.write("sem tela para mostrar os widgets (DISPLAY ou WAYLAND_DISPLAY)");
        return false;
    }
    display_ = gdk_display_get_default();
    started_ = true;
    if (isWayland(display_)) {
        bottomLayer_ = layerShellAvailable();
        if (!bottomLayer_) {
            // Said once: the widgets are still kept current, and the host's page shows them.
            canShow_ = false;
            log_.write(
                "este compositor Wayland não oferece a camada de fundo (layer-shell, como "
                "no GNOME): os widgets não aparecem na área de trabalho; veja-os na "
                "página do host");
        }
    }
    host_.addObserver(*this);
    g_signal_connect(gdk_display_get_default_screen(display_), "composited-changed",
                     G_CALLBACK(&DesktopFront::onCompositedChanged), this);
    g_signal_connect(display_, "monitor-added", G_CALLBACK(&DesktopFront::onMonitorsChanged), this);
    g_signal_connect(display_, "monitor-removed", G_CALLBACK(&DesktopFront::onMonitorsChanged),
                     this);
    followScale();
    // The names of the widgets and the sizes the menu offers come with the configurations.
    host_.invalidateConfigurations();
    sync();
    if (canShow_) {
        log_.write(std::string("mostrando os widgets na área de trabalho (") +
                   (bottomLayer_ ? "Wayland, camada de fundo"
                    : gdk_screen_is_composited(gdk_display_get_default_screen(display_))
                        ? "com compositor"
                        : "sem compositor") +
                   ")");
    }
    return true;
}

// The host's own scale, that of its bus clients, is the primary monitor's: most widgets sit
// there, so it is rarely a scale drawn for nobody. Each window asks for its own monitor's scale.
void DesktopFront::followScale() {
    GdkMonitor* primary = gdk_display_get_primary_monitor(display_);
    if (!primary && gdk_display_get_n_monitors(display_) > 0) {
        primary = gdk_display_get_monitor(display_, 0);
    }
    int scale = primary ? gdk_monitor_get_scale_factor(primary) : 1;
    if (auto refused = host_.setScale(static_cast<unsigned>(std::clamp(scale, 1, 3)))) {
        log_.write(refused->message);
    }
}

std::vector<Monitor> DesktopFront::monitors() const {
    std::vector<Monitor> list;
    int count = gdk_display_get_n_monitors(display_);
    for (int index = 0; index < count; ++index) {
        GdkMonitor* monitor = gdk_display_get_monitor(display_, index);
        GdkRectangle geometry;
        GdkRectangle workarea;
        gdk_monitor_get_geometry(monitor, &geometry);
        gdk_monitor_get_workarea(monitor, &workarea);
        const char* model = gdk_monitor_get_model(monitor);
        list.push_back({model && *model ? model : "monitor-" + std::to_string(index),
                        {geometry.x, geometry.y, geometry.width, geometry.height},
                        {workarea.x, workarea.y, workarea.width, workarea.height},
                        gdk_monitor_is_primary(monitor) != FALSE});
    }
    return list;
}

const Placement* DesktopFront::placement(const std::string& id) const {
    const auto& placements = host_.placements();
    auto found = std::find_if(placements.begin(), placements.end(),
                              [&](const Placement& p) { return p.id == id; });
    return found == placements.end() ? nullptr : &*found;
}

void DesktopFront::sync() {
    if (!canShow_) {
        return;
    }
    const auto& placements = host_.placements();
    std::erase_if(windows_, [&](const auto& entry) {
        bool gone = !placement(entry.first);
        if (gone) {
            placed_.erase(entry.first);
        }
        return gone;
    });
    for (const auto& placement : placements) {
        auto& window = windows_[placement.id];
        if (!window) {
            window = std::make_unique<DesktopWindow>(placement.id, options_.layer, bottomLayer_,
                                                     static_cast<WindowDelegate&>(*this));
            if (auto refused = host_.wantScale(scaleWanter, placement.id, window->scale())) {
                log_.write(refused->message);
            }
            refresh(*window);
        }
    }
}

void DesktopFront::refresh(DesktopWindow& window) {
    const Placement* widget = placement(window.id());
    if (!widget) {
        return;
    }
    window.setName(host_.displayName(widget->kind));
    // The monitor's scale, or the nearest drawn until that one is.
    auto picture = host_.picture(window.id(), window.scale());
    auto* found = std::get_if<std::pair<std::string, std::string>>(&picture);
    if (!found || found->first.empty()) {
        return;
    }
    const int width = window.width();
    const int height = window.height();
    if (!window.showPicture(found->first, found->second)) {
        log_.write("não consegui mostrar a imagem de " + window.id() + ": " + found->first);
        return;
    }
    // A new size is placed again from the stored position, which keeps the widget on its
    // monitor, and brings it back to the same spot when it shrinks again.
    if (!placed_[window.id()] || width != window.width() || height != window.height()) {
        place(window);
    }
    window.present();
}

void DesktopFront::place(DesktopWindow& window) {
    const Placement* widget = placement(window.id());
    auto screens = monitors();
    if (!widget || screens.empty() || !window.hasPicture()) {
        return;
    }
    if (widget->position) {
        if (auto box = placeAt(*widget->position, window.width(), window.height(), screens)) {
            window.moveTo(*box);
            placed_[window.id()] = true;
        }
        return;
    }
    std::vector<Box> taken;
    for (const auto& [id, other] : windows_) {
        if (id != window.id() && placed_[id]) {
            taken.push_back(other->box());
        }
    }
    const Monitor& primary = *primaryMonitor(screens);
    Box box = firstFreeSpot(primary.workarea, window.width(), window.height(), taken);
    window.moveTo(box);
    placed_[window.id()] = true;
    // Stored at once, so that the widget keeps its spot when others come and go.
    if (auto refused = host_.setPosition(window.id(), positionOn(primary, box))) {
        log_.write(refused->message);
    }
}

void DesktopFront::placeAll() {
    for (auto& [id, window] : windows_) {
        if (placed_[id]) {
            place(*window);
        }
    }
}

void DesktopFront::pictureChanged(const std::string& id) {
    auto found = windows_.find(id);
    if (found != windows_.end()) {
        refresh(*found->second);
    }
}

void DesktopFront::placementsChanged() {
    sync();
}

void DesktopFront::windowClicked(const std::string& id, double x, double y) {
    // The host resolves the point and opens the link, as for a click from its bus.
    auto opened = host_.click(id, x, y);
    (void)opened;
}

void DesktopFront::windowLinkActivated(const std::string& id, const LinkMap::Link& link) {
    auto opened = host_.click(id, link.x + link.width / 2, link.y + link.height / 2);
    (void)opened;
}

void DesktopFront::windowScaleChanged(const std::string& id, int scale) {
    auto found = windows_.find(id);
    if (found == windows_.end()) {
        return;
    }
    log_.write("widget " + id + " num monitor de escala " + std::to_string(scale));
    host_.dropScales(scaleWanter, id);
    if (auto refused = host_.wantScale(scaleWanter, id, scale)) {
        log_.write(refused->message);
    }
    followScale();
    // Until the host draws that scale, the nearest one drawn stands in for it.
    refresh(*found->second);
    // The same points are more pixels now: placed again from the stored fractions of its
    // monitor, the widget stays where it was on it.
    if (placed_[id]) {
        place(*found->second);
    }
}

void DesktopFront::windowMoved(const std::string& id, const Box& box) {
    auto screens = monitors();
    const Monitor* monitor = monitorFor(box, screens);
    if (!monitor) {
        return;
    }
    if (auto refused = host_.setPosition(id, positionOn(*monitor, box))) {
        log_.write(refused->message);
    }
}

void DesktopFront::windowMenu(const std::string& id, const GdkEvent* event) {
    const Placement* widget = placement(id);
    if (!widget) {
        return;
    }
    GtkWidget* menu = gtk_menu_new();
    GSList* group = nullptr;
    auto add = [&](GtkWidget* item, std::string family) {
        auto* choice = new MenuChoice{&host_, id, std::move(family)};
        g_signal_connect_data(
            item, "activate", G_CALLBACK(&onMenuChoice), choice,
            +[](gpointer data, GClosure*) { delete static_cast<MenuChoice*>(data); },
            GConnectFlags(0));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    };
    for (const auto& family : host_.offeredFamilies(widget->kind)) {
        GtkWidget* item = gtk_radio_menu_item_new_with_label(group, familyLabel(family));
        group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(item));
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), family == widget->family);
        add(item, family);
    }
    if (group) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    }
    GtkWidget* gallery = gtk_menu_item_new_with_label("Adicionar widgets…");
    g_signal_connect(gallery, "activate", G_CALLBACK(&openGallery), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gallery);
    add(gtk_menu_item_new_with_label("Remover widget"), "");
    gtk_widget_show_all(menu);
    // The chosen item is activated after the menu is deactivated: destroy it only later.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                         g_idle_add(
                             +[](gpointer shown) {
                                 gtk_widget_destroy(GTK_WIDGET(shown));
                                 return G_SOURCE_REMOVE;
                             },
                             shell);
                     }),
                     nullptr);
    gtk_menu_popup_at_pointer(GTK_MENU(menu), event);
}

void DesktopFront::onCompositedChanged(GdkScreen*, gpointer data) {
    auto* self = static_cast<DesktopFront*>(data);
    for (auto& [id, window] : self->windows_) {
        window->rebuild();
    }
}

void DesktopFront::onMonitorsChanged(GdkDisplay*, GdkMonitor*, gpointer data) {
    auto* self = static_cast<DesktopFront*>(data);
    self->followScale();
    self->placeAll();
}

}  // namespace widgetd::desktop
