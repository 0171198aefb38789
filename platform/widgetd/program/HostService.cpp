/*
 * Serves the widget host on the session bus: method calls become calls on WidgetHost and
 * Arrangement, and the host's events become signals. Start-up settles the appearance, starts the
 * host and then asks for the bus name; the object is published once the bus is reached, before the
 * name is taken. Calls enter at onMethodCall, and those that must wait for the extension or a
 * front end keep their invocation for a callback to answer. Clients that ask for scales or report
 * monitors are watched by bus name, so that their requests end when they leave. While the
 * arrangement is active, changes of monitors, sizes, positions and placements lead to a new plan,
 * which arrange() applies and announces.
 */
#include "platform/widgetd/program/HostService.h"

#include "platform/widgetd/GalleryKinds.h"
#include "platform/widgetd/HostInterface.h"
#include "platform/widgetd/Quoted.h"

#include <algorithm>
#include <cmath>

namespace widgetd {
namespace {

// Bounds of a monitor report: more monitors, or larger ones, than any desktop has are a
// mistake of the caller.
constexpr gsize maximumMonitors = 16;
// Bounds both sides of a geometry or work area, which must also be above zero: a width of 65536 is
// accepted, 65537 and 0 are refused.
constexpr int maximumMonitorSide = 65536;
// How long a Place call waits for the front end to name the pointer's monitor. A front end that
// does not answer delays the placement by about a second and does not prevent it.
constexpr int pointerAnswerMs = 1000;

// Answers with a D-Bus error whose name is the interface name, ".Error." and the HostError's own
// name, so NoRoom ends in ".Error.NoRoom". Like the other return functions of GDBus it consumes
// the invocation: a path that has called it must not answer again.
void returnError(GDBusMethodInvocation* invocation, const HostError& error) {
    std::string name = std::string(interfaceName) + ".Error." + error.name;
    g_dbus_method_invocation_return_dbus_error(invocation, name.c_str(), error.message.c_str());
}

// Turns the host's "error or nothing" results into an answer. It consumes the invocation in both
// cases, so it has to be the last use of it.
void returnNothing(GDBusMethodInvocation* invocation, const std::optional<HostError>& error) {
    if (error) {
        returnError(invocation, *error);
    } else {
        // A null value stands for the empty tuple, the reply of a method without results.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

// Copies the string argument at the index. The copy is made before the child is released, because
// g_variant_get_string only lends its pointer. The index must exist and hold a string, which GDBus
// has checked against the introspection data before a method call gets here.
std::string text(GVariant* parameters, gsize index) {
    GVariant* child = g_variant_get_child_value(parameters, index);
    std::string value = g_variant_get_string(child, nullptr);
    g_variant_unref(child);
    return value;
}

}  // namespace

// The initialisers read the options while they are still whole; the body then moves them into the
// host. Anything else needed from them has to be taken before that move.
HostService::HostService(HostOptions options, HostLog& log, GMainLoop* loop)
    : log_(log),
      loop_(loop),
      snapshots_(options.extension),
      ownAppearance_(::desktop::appearanceNamed(options.rendering.appearance)
                         .value_or(::desktop::Appearance::light)) {
    introspection_ = g_dbus_node_info_new_for_xml(introspectionXML, nullptr);
    WidgetHost::Events events{
        .pictureChanged =
            [this](const std::string& id, const std::string& picture) {
                emit("PictureChanged", g_variant_new("(ss)", id.c_str(), picture.c_str()));
            },
        .placementsChanged =
            [this] {
                // Carries no details: clients ask for GetCurrentConfigurations again to learn what
                // changed.
                emit("PlacementsChanged", nullptr);
                // Changes made elsewhere than on the bus (the page) are laid out too.
                if (arrangement_ && arrangement_->active() && !arrangeSource_) {
                    // Laying out waits for the loop to be idle, so it does not run inside the
                    // host's own notification. The stored source id merges bursts: five changes in
                    // a row before the loop is idle lead to one pass.
                    arrangeSource_ = g_idle_add(&HostService::onArrange, this);
                }
            },
        .galleryChanged =
            [this] {
                snapshots_.forget();
                emit("GalleryChanged", nullptr);
            },
    };
    host_ = std::make_unique<WidgetHost>(std::move(options), log, std::move(events));
    // The arrangement holds on to the host, so it is built after it and destroyed before it. The
    // placementsChanged handler tests the pointer because the host exists for a moment on its own
    // at both ends.
    arrangement_ = std::make_unique<Arrangement>(*host_);
}

// The idle pass asked for by placementsChanged. It looks at active() again, since the last front
// end may have gone between the request and this call.
gboolean HostService::onArrange(gpointer data) {
    auto* self = static_cast<HostService*>(data);
    // Cleared first, so that a change arriving during the pass can ask for another one, and so
    // that the destructor does not try to remove a source that has already ended.
    self->arrangeSource_ = 0;
    if (self->arrangement_->active()) {
        self->arrange(self->arrangement_->plan());
    }
    // Ends the source after one run, in step with the id cleared above.
    return G_SOURCE_REMOVE;
}

HostService::~HostService() {
    if (arrangeSource_) {
        // A pending pass holds a pointer to this object and must not outlive it.
        g_source_remove(arrangeSource_);
    }
    for (const auto& [client, watch] : clientWatches_) {
        g_bus_unwatch_name(watch);
    }
    if (registrationId_ && connection_) {
        // From here no further method call is dispatched to this object while its parts are being
        // taken down.
        g_dbus_connection_unregister_object(connection_, registrationId_);
    }
    // Its reports reach the host: it goes first. The host, which ends its extension processes,
    // goes before the name: whoever waits for the name to be free finds them ended too.
    desktopAppearance_.reset();
    arrangement_.reset();
    host_.reset();
    if (ownerId_) {
        g_bus_unown_name(ownerId_);
    }
    g_clear_object(&connection_);
    if (introspection_) {
        g_dbus_node_info_unref(introspection_);
    }
}

// The order matters: the appearance is set before the host starts, so the first pictures are drawn
// in it, and the name is requested last. DO_NOT_QUEUE makes a second host fail through onNameLost
// at once, where it would otherwise wait in line for the first to end.
void HostService::start() {
    followDesktop();
    host_->start();
    ownerId_ = g_bus_own_name(G_BUS_TYPE_SESSION, busName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                              &HostService::onBusAcquired, &HostService::onNameAcquired,
                              &HostService::onNameLost, this, nullptr);
}

// Connects the desktop's light or dark preference to the host. Without a bus it leaves
// desktopAppearance_ null, a state that desktopAppearance() and SetAppearance both handle by
// falling back on the host's own setting.
void HostService::followDesktop() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        // Owning the name fails the same way and says so; the host's own setting stands.
        g_clear_error(&error);
        return;
    }
    // One handler serves both the first settled answer and later changes.
    auto follow = [this](::desktop::Appearance appearance, ::desktop::AppearanceSource source) {
        drawIn(appearance, source);
    };
    desktopAppearance_ = std::make_unique<::desktop::DesktopAppearance>(
        bus, ownAppearance_,
        ::desktop::DesktopAppearance::Events{.settled = follow, .changed = follow});
    g_object_unref(bus);
    // The best guess until the portal answers, so that the first pictures are usually right.
    auto guess = desktopAppearance_->current();
    (void)host_->setAppearance(std::string(::desktop::appearanceName(guess.appearance)));
}

// Reports what the desktop asks for, or the host's own setting when the desktop is not being
// followed. This can differ from what the host draws in while held_ has a value.
std::string HostService::desktopAppearance() const {
    return std::string(::desktop::appearanceName(
        desktopAppearance_ ? desktopAppearance_->current().appearance : ownAppearance_));
}

// Logs the appearance and where it came from in either case, but passes it to the host only while
// held_ is empty.
void HostService::drawIn(::desktop::Appearance appearance, ::desktop::AppearanceSource source) {
    log_.write("aparência " + std::string(::desktop::appearanceName(appearance)) + " (" +
               std::string(::desktop::appearanceSourceName(source)) + ")" +
               (held_ ? ", mas " + *held_ + " foi escolhida" : ""));
    if (!held_) {
        (void)host_->setAppearance(std::string(::desktop::appearanceName(appearance)));
    }
}

// GDBus calls this once the connection exists and before it requests the name. Registering the
// object here means that a client which sees the name appear finds the object already there.
void HostService::onBusAcquired(GDBusConnection* connection, const gchar*, gpointer data) {
    auto* self = static_cast<HostService*>(data);
    // Keeps its own reference, released in the destructor. Until this line runs connection_ is
    // null, and emit(), notify() and askPointer() each have a way out for that.
    self->connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
    static const GDBusInterfaceVTable vtable{
        &HostService::onMethodCall, &HostService::onGetProperty, nullptr, {}};
    GError* error = nullptr;
    self->registrationId_ = g_dbus_connection_register_object(connection, objectPath,
                                                              self->introspection_->interfaces[0],
                                                              &vtable, self, nullptr, &error);
    if (!self->registrationId_) {
        self->log_.error(std::string("não consegui publicar o objeto: ") + error->message);
        g_clear_error(&error);
        // Set on failures and not by quit(), which tells an end of the loop by failure from one by
        // request.
        self->failed_ = true;
        g_main_loop_quit(self->loop_);
    }
}

// From here this process is the one that serves. The stale files are cleared only now because,
// before the name is owned, another host could still be running and writing its own.
void HostService::onNameAcquired(GDBusConnection*, const gchar* name, gpointer data) {
    auto* self = static_cast<HostService*>(data);
    self->owned_ = true;
    self->log_.write(std::string("atendendo em ") + name);
    // The one host that serves: what an earlier one left half-written is nobody's now.
    self->host_->removeStaleTemporaries();
    if (self->serving_) {
        self->serving_();
    }
}

// Covers three cases: a null connection means that the bus could not be reached, owned_ set means
// that a name once held was taken away, and otherwise another process had it first. All three end
// the main loop as failures.
void HostService::onNameLost(GDBusConnection* connection, const gchar* name, gpointer data) {
    auto* self = static_cast<HostService*>(data);
    if (!connection) {
        self->log_.error("sem barramento de sessão do D-Bus");
    } else if (self->owned_) {
        self->log_.error(std::string("perdi o nome ") + name);
    } else {
        self->log_.error(std::string("outro widgetd já atende em ") + name);
    }
    self->failed_ = true;
    g_main_loop_quit(self->loop_);
}

// Version is the one property answered. For another name the error is filled in and null returned,
// which GDBus requires to go together.
GVariant* HostService::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError** error, gpointer) {
    if (g_strcmp0(property, "Version") == 0) {
        return g_variant_new_uint32(interfaceVersion);
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "sem a propriedade %s",
                property);
    return nullptr;
}

// The first two methods need the caller's bus name, which call() is not given; what is not matched
// here goes on to call(). A connection without a message bus gives no sender, hence the test for
// null.
void HostService::onMethodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<HostService*>(data);
    if (g_strcmp0(method, "GetPictureAtScale") == 0) {
        self->pictureAtScale(sender ? sender : "", parameters, invocation);
    } else if (g_strcmp0(method, "SetMonitors") == 0) {
        self->setMonitors(sender ? sender : "", parameters, invocation);
    } else if (g_strcmp0(method, "GetGallery") == 0) {
        self->gallery(invocation);
    } else if (g_strcmp0(method, "GetGallerySnapshot") == 0) {
        self->gallerySnapshot(parameters, invocation);
    } else {
        self->call(method, parameters, invocation);
    }
}

// Draws a widget at the scale a client wants and remembers that client as the one who wants it.
// The answer comes from a callback, so the invocation stays open until the host has a picture or
// an error.
void HostService::pictureAtScale(const std::string& sender, GVariant* parameters,
                                 GDBusMethodInvocation* invocation) {
    const char* id = nullptr;
    guint32 scale = 0;
    g_variant_get(parameters, "(&su)", &id, &scale);
    // The same "bus " prefix and name are rebuilt in onClientVanished to drop the scales; the two
    // have to stay alike or a departed client's pictures would go on being drawn.
    const std::string wanter = "bus " + sender;
    // Has to come before watchClient, which adds the sender: that is what keeps the message to a
    // client's first request. A client already watched for its monitors is not announced here.
    if (!sender.empty() && !clientWatches_.contains(sender)) {
        log_.write("o cliente " + sender + " conectou-se e pede imagens na escala " +
                   std::to_string(scale));
    }
    watchClient(sender);
    // The cap is applied before the conversion to int, so a scale of 4294967295 becomes 1000 and
    // not a negative number.
    host_->pictureAtScale(
        id, static_cast<int>(std::min<guint32>(scale, 1000)), wanter,
        [invocation](std::variant<WidgetHost::Picture, HostError> picture) {
            if (auto* found = std::get_if<WidgetHost::Picture>(&picture)) {
                g_dbus_method_invocation_return_value(
                    invocation, g_variant_new("(ss)", found->first.c_str(), found->second.c_str()));
            } else {
                returnError(invocation, std::get<HostError>(picture));
            }
        });
}

// Lists the kinds of widget with their names, descriptions and sizes, one dictionary per kind. The
// reply waits until the gallery is known, so a client that calls early gets a late answer.
void HostService::gallery(GDBusMethodInvocation* invocation) {
    host_->whenGalleryKnown([this, invocation] {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("aa{sv}"));
        const auto& configurations = host_->configurations();
        for (const auto& kind : galleryKinds(configurations ? *configurations : nullptr)) {
            GVariantBuilder entry;
            g_variant_builder_init(&entry, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&entry, "{sv}", "kind", g_variant_new_string(kind.kind.c_str()));
            g_variant_builder_add(&entry, "{sv}", "name", g_variant_new_string(kind.name.c_str()));
            g_variant_builder_add(&entry, "{sv}", "description",
                                  g_variant_new_string(kind.description.c_str()));
            GVariantBuilder families;
            g_variant_builder_init(&families, G_VARIANT_TYPE("as"));
            for (const auto& family : kind.families) {
                g_variant_builder_add(&families, "s", family.c_str());
            }
            // Ending the inner builder hands its array to the entry, just as ending the entry
            // hands it to the list below. A builder cannot be used again after that without a new
            // init.
            g_variant_builder_add(&entry, "{sv}", "families", g_variant_builder_end(&families));
            g_variant_builder_add_value(&list, g_variant_builder_end(&entry));
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(aa{sv})", &list));
    });
}

// Has the extension draw a sample of a kind at a size and returns the PNG bytes. Each refusal
// answers and returns, as the invocation can be answered once.
void HostService::gallerySnapshot(GVariant* parameters, GDBusMethodInvocation* invocation) {
    // Copied into strings because the callbacks below may run after the parameters are gone.
    const std::string kind = text(parameters, 0);
    const std::string family = text(parameters, 1);
    // Only what the extension offers is drawn: no other words reach its command line.
    host_->whenGalleryKnown([this, kind, family, invocation] {
        const auto offered = host_->offeredFamilies(kind);
        if (std::find(offered.begin(), offered.end(), family) == offered.end()) {
            returnError(invocation,
                        HostError{"UnsupportedFamily", "a extensão não oferece o widget " + kind +
                                                           " no tamanho " + family});
            return;
        }
        if (!snapshots_.available()) {
            returnError(invocation, HostError{"ExtensionFailed", "sem programa da extensão"});
            return;
        }
        // The sample is asked for in the appearance the host draws in at this moment, so the
        // gallery matches the widgets on show.
        snapshots_.snapshot(
            kind, family, host_->rendering().appearance, 2,
            [invocation, kind](std::optional<std::string> png) {
                if (!png) {
                    returnError(invocation, HostError{"ExtensionFailed",
                                                      "a extensão não desenhou a amostra de " +
                                                          kind + "; veja o log"});
                    return;
                }
                // The array copies the bytes out of the string, which ends with this callback. The
                // tuple then takes over the floating array, so nothing is left to release.
                GVariant* bytes =
                    g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, png->data(), png->size(), 1);
                g_dbus_method_invocation_return_value(invocation, g_variant_new_tuple(&bytes, 1));
            });
    });
}

// Starts watching a client once, however often it calls; the map is both the list of watches and
// the test for a known client. An anonymous caller is not watched, as there is no name to follow.
void HostService::watchClient(const std::string& sender) {
    if (!sender.empty() && !clientWatches_.contains(sender)) {
        clientWatches_[sender] = g_bus_watch_name_on_connection(
            connection_, sender.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
            &HostService::onClientVanished, this, nullptr);
    }
}

// Pictures at its scales stay until their widgets are drawn anew, then are drawn no more; its
// monitors are no longer laid out on.
void HostService::onClientVanished(GDBusConnection*, const gchar* name, gpointer data) {
    auto* self = static_cast<HostService*>(data);
    auto found = self->clientWatches_.find(name);
    // The map is the authority: a name no longer in it has been dealt with and is ignored.
    if (found == self->clientWatches_.end()) {
        return;
    }
    g_bus_unwatch_name(found->second);
    self->clientWatches_.erase(found);
    self->host_->dropScales(std::string("bus ") + name);
    self->log_.write(std::string("o cliente ") + name +
                     " saiu do barramento: as escalas que pediu não são mais desenhadas");
    // forget() tells whether the layout is affected by this client's leaving. If monitors remain
    // to lay out on, the widgets are arranged anew on them.
    if (self->arrangement_->forget(name)) {
        if (self->arrangement_->active()) {
            self->arrange(self->arrangement_->plan());
        } else {
            // With nobody showing widgets none counts as hidden, and clearing the list lets the
            // next shortage be notified again. arrange() is not run on this path, so the signal is
            // sent by hand.
            self->unfit_.clear();
            self->emit("PlacementsChanged", nullptr);
        }
    }
}

// Handles the methods that do not need the sender. Most branches answer before returning; Place
// may hand its invocation to a callback, so nothing may be answered after the chain of branches.
void HostService::call(const std::string& method, GVariant* parameters,
                       GDBusMethodInvocation* invocation) {
    WidgetHost& host = *host_;
    if (method == "ReloadTimelines") {
        host.reloadKind(text(parameters, 0));
        returnNothing(invocation, std::nullopt);
    } else if (method == "ReloadAllTimelines") {
        host.reloadAll();
        returnNothing(invocation, std::nullopt);
    } else if (method == "InvalidateConfigurationRecommendations") {
        host.invalidateConfigurations();
        returnNothing(invocation, std::nullopt);
    } else if (method == "GetCurrentConfigurations") {
        g_dbus_method_invocation_return_value(invocation, configurations());
    } else if (method == "Place") {
        place(parameters, invocation);
    } else if (method == "SetFamily") {
        setFamily(parameters, invocation);
    } else if (method == "SetPosition") {
        setPosition(parameters, invocation);
    } else if (method == "Quit") {
        quit(invocation);
    } else if (method == "Remove") {
        // A refused removal leaves the layout alone, and the same optional error then becomes the
        // reply.
        auto refused = host.remove(text(parameters, 0));
        // Room made: widgets that had none may have some now.
        if (!refused && arrangement_->active()) {
            arrange(arrangement_->plan());
        }
        returnNothing(invocation, refused);
    } else if (method == "Click") {
        double x = 0;
        double y = 0;
        const char* id = nullptr;
        g_variant_get(parameters, "(&sdd)", &id, &x, &y);
        // A successful click answers with the string the host gives back, which the client
        // receives as the single result.
        auto opened = host.click(id, x, y);
        if (auto* url = std::get_if<std::string>(&opened)) {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", url->c_str()));
        } else {
            returnError(invocation, std::get<HostError>(opened));
        }
    } else if (method == "GetPicture") {
        auto picture = host.picture(text(parameters, 0));
        if (auto* found = std::get_if<std::pair<std::string, std::string>>(&picture)) {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ss)", found->first.c_str(), found->second.c_str()));
        } else {
            returnError(invocation, std::get<HostError>(picture));
        }
    } else if (method == "SetAppearance") {
        // The host's own setting: it shows only where the desktop has no preference.
        std::string name = text(parameters, 0);
        auto appearance = ::desktop::appearanceNamed(name);
        if (!appearance) {
            returnError(invocation, HostError{"InvalidArgument",
                                              "aparência desconhecida: " + quotedPrefix(name) +
                                                  " (light ou dark)"});
            return;
        }
        // Stored even while the desktop is followed, so the setting is there for
        // desktopAppearance() when the desktop is not.
        ownAppearance_ = *appearance;
        if (desktopAppearance_) {
            desktopAppearance_->setFallback(*appearance);
        } else {
            (void)host.setAppearance(name);
        }
        returnNothing(invocation, std::nullopt);
    } else if (method == "SetScale") {
        guint32 scale = 0;
        g_variant_get(parameters, "(u)", &scale);
        returnNothing(invocation, host.setScale(scale));
    } else {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "sem o método %s", method.c_str());
    }
}

// Broadcasts a signal and takes over the floating parameters. Without a connection they would have
// no taker, so they are sunk and released here; callers can therefore build them in the call
// itself and forget them.
void HostService::emit(const char* signal, GVariant* parameters) {
    if (!connection_) {
        if (parameters) {
            g_variant_unref(g_variant_ref_sink(parameters));
        }
        return;
    }
    g_dbus_connection_emit_signal(connection_, nullptr, objectPath, interfaceName, signal,
                                  parameters, nullptr);
}

// Describes the placed widgets, one dictionary each, and returns a floating value for the caller's
// reply to take over. Kind, size and id are present for each; the other keys depend on what is
// known, so readers must cope without them.
GVariant* HostService::configurations() const {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("aa{sv}"));
    for (const auto& placement : host_->placements()) {
        GVariantBuilder widget;
        g_variant_builder_init(&widget, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&widget, "{sv}", "kind",
                              g_variant_new_string(placement.kind.c_str()));
        g_variant_builder_add(&widget, "{sv}", "family",
                              g_variant_new_string(placement.family.c_str()));
        g_variant_builder_add(&widget, "{sv}", "id", g_variant_new_string(placement.id.c_str()));
        // The position comes from the arrangement, not the placement, and is left out for a widget
        // that the arrangement has no place for.
        if (auto position = arrangement_->shown(placement.id)) {
            g_variant_builder_add(&widget, "{sv}", "monitor",
                                  g_variant_new_string(position->monitor.c_str()));
            g_variant_builder_add(&widget, "{sv}", "x", g_variant_new_double(position->x));
            g_variant_builder_add(&widget, "{sv}", "y", g_variant_new_double(position->y));
        }
        auto families = host_->offeredFamilies(placement.kind);
        // A kind the extension does not offer at present gets neither name nor sizes, though its
        // widget stays in the list.
        if (!families.empty()) {
            std::string name = host_->displayName(placement.kind);
            g_variant_builder_add(&widget, "{sv}", "name", g_variant_new_string(name.c_str()));
            GVariantBuilder offered;
            g_variant_builder_init(&offered, G_VARIANT_TYPE("as"));
            for (const auto& family : families) {
                g_variant_builder_add(&offered, "s", family.c_str());
            }
            g_variant_builder_add(&widget, "{sv}", "families", g_variant_builder_end(&offered));
        }
        g_variant_builder_add_value(&list, g_variant_builder_end(&widget));
    }
    return g_variant_new("(aa{sv})", &list);
}

// The common refusal for want of room. It also shows a notification, since the person at the
// desktop may never see the error that goes back to the client.
void HostService::refuseForRoom(GDBusMethodInvocation* invocation, const std::string& family) {
    const std::string message = "não há espaço livre na área de trabalho para um widget " + family +
                                "; remova um widget ou escolha um tamanho menor";
    log_.write(message);
    notify("Sem espaço para o widget", message);
    returnError(invocation, HostError{"NoRoom", message});
}

// Adds a widget in up to four steps: ask for the pointer's monitor, try the layout with the new
// widget, let the host place it, then plan again with the real one. Without an active front end
// only the host's step remains. The invocation passes through the callbacks, and each path answers
// it once.
void HostService::place(GVariant* parameters, GDBusMethodInvocation* invocation) {
    std::string kind = text(parameters, 0);
    std::string family = text(parameters, 1);
    auto answerPlace = [this, invocation, family](std::string pointer,
                                                  std::variant<std::string, HostError> placed) {
        auto* id = std::get_if<std::string>(&placed);
        if (!id) {
            returnError(invocation, std::get<HostError>(placed));
            return;
        }
        // Looked at again because time has passed: the front end may have come or gone while the
        // extension was at work.
        if (arrangement_->active()) {
            // The pointer's monitor is given to the plan so that the new widget can be put where
            // the person is looking.
            auto plan = arrangement_->plan({}, {}, {}, pointer);
            // Another placement took the room while this one waited for the extension.
            if (!plan.fits(*id)) {
                (void)host_->remove(*id);
                // The placement has just been taken back, so a refused Place leaves no widget
                // behind.
                refuseForRoom(invocation, family);
                return;
            }
            arrange(plan);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", id->c_str()));
    };
    if (!arrangement_->active()) {
        // No front end shows widgets: it finds room for this one when it comes.
        host_->place(kind, family, [answerPlace](auto placed) { answerPlace("", placed); });
        return;
    }
    askPointer([this, kind, family, invocation, answerPlace](std::string pointer) {
        // The families are read after the pointer's answer, not before, so the test uses what is
        // offered now.
        auto offered = host_->offeredFamilies(kind);
        auto size = familySize(family);
        if (size && std::find(offered.begin(), offered.end(), family) != offered.end()) {
            // Refused before the extension is asked when even an empty spot is missing; a
            // kind or size not offered is refused as such, by the host.
            auto plan = arrangement_->plan({}, {}, {}, pointer,
                                           LayoutItem{"", size->width, size->height, {}});
            // The trial item belongs to no placed widget; the plan is asked about it by the same
            // id it was given and is then thrown away. Nothing has been changed yet, so the
            // refusal needs no undoing.
            if (!plan.fits("")) {
                refuseForRoom(invocation, family);
                return;
            }
        }
        host_->place(kind, family,
                     [answerPlace, pointer](auto placed) { answerPlace(pointer, placed); });
    });
}

// Changes a widget's size. canSetFamily goes first so that a request the host would refuse moves
// nothing on the desktop, and the room is checked before the host is told.
void HostService::setFamily(GVariant* parameters, GDBusMethodInvocation* invocation) {
    std::string id = text(parameters, 0);
    std::string family = text(parameters, 1);
    if (auto refused = host_->canSetFamily(id, family)) {
        returnError(invocation, *refused);
        return;
    }
    if (arrangement_->active()) {
        // The widget that grows is the one that moves, to the nearest free room.
        auto plan = arrangement_->plan(id, family, id);
        // The plan was given the new size, as the host still holds the old one here. Without room
        // the widget keeps both its size and its place.
        if (!plan.fits(id)) {
            refuseForRoom(invocation, family);
            return;
        }
        // Applied before the host changes the size, so the widget already has its new spot when it
        // grows.
        arrange(plan);
    }
    returnNothing(invocation, host_->setFamily(id, family));
}

// Moves a widget to a fraction of a named monitor: x 0.5 is accepted, as are 0 and 1 themselves,
// while 1.2, -0.1 and NaN are refused before the host sees them.
void HostService::setPosition(GVariant* parameters, GDBusMethodInvocation* invocation) {
    const char* id = nullptr;
    const char* monitor = nullptr;
    double x = 0;
    double y = 0;
    g_variant_get(parameters, "(&s&sdd)", &id, &monitor, &x, &y);
    auto fraction = [](double value) { return std::isfinite(value) && value >= 0 && value <= 1; };
    if (!*monitor || !fraction(x) || !fraction(y)) {
        returnError(invocation,
                    HostError{"InvalidArgument",
                              "posição inválida: o monitor tem nome e x e y vão de 0 a 1"});
        return;
    }
    // The host stores the position as asked, and the plan below then starts from it. An unknown
    // monitor name is not refused here.
    if (auto refused = host_->setPosition(id, DesktopPosition{monitor, x, y})) {
        returnError(invocation, *refused);
        return;
    }
    if (arrangement_->active()) {
        // Dropped on another widget, or partly off its monitor: the nearest free room.
        arrange(arrangement_->plan({}, {}, id));
    } else {
        // Without a front end there is no plan to apply and arrange() sends nothing, so the change
        // is announced here.
        emit("PlacementsChanged", nullptr);
    }
    returnNothing(invocation, std::nullopt);
}

// Takes a client's report of its monitors as a whole: one bad entry refuses the report and leaves
// the previous one in force. Only a valid report makes the client watched, logged and laid out on.
void HostService::setMonitors(const std::string& sender, GVariant* parameters,
                              GDBusMethodInvocation* invocation) {
    GVariant* list = g_variant_get_child_value(parameters, 0);
    std::vector<Monitor> monitors;
    std::string problem;
    if (g_variant_n_children(list) > maximumMonitors) {
        // Setting the problem here also keeps the loop below from starting, so a list of 17 is
        // refused without being read.
        problem = "monitores demais (no máximo " + std::to_string(maximumMonitors) + ")";
    }
    // Gives false both when the key is missing and when its value has another type, and then
    // leaves the box as it was.
    auto box = [](GVariant* entry, const char* key, Box& out) {
        return g_variant_lookup(entry, key, "(iiii)", &out.x, &out.y, &out.width, &out.height);
    };
    auto sane = [](const Box& b) {
        return b.width > 0 && b.height > 0 && b.width <= maximumMonitorSide &&
               b.height <= maximumMonitorSide && std::abs(b.x) <= maximumMonitorSide * 4 &&
               std::abs(b.y) <= maximumMonitorSide * 4;
    };
    // Stops at the first problem, which is the one reported. The entry is still released in that
    // round.
    for (gsize index = 0; problem.empty() && index < g_variant_n_children(list); ++index) {
        GVariant* entry = g_variant_get_child_value(list, index);
        Monitor monitor;
        const char* name = nullptr;
        gboolean primary = FALSE;
        if (!g_variant_lookup(entry, "name", "&s", &name) || !*name) {
            problem = "um monitor sem nome";
        } else if (!box(entry, "geometry", monitor.geometry) || !sane(monitor.geometry)) {
            problem = std::string("o monitor ") + name + " não tem geometria válida";
        } else {
            monitor.name = name;
            if (!box(entry, "workarea", monitor.workarea)) {
                // A client that does not know its panels may leave out the work area; the whole
                // monitor is then used.
                monitor.workarea = monitor.geometry;
            }
            g_variant_lookup(entry, "primary", "b", &primary);
            monitor.primary = primary != FALSE;
            if (!sane(monitor.workarea) || !monitor.geometry.contains(monitor.workarea)) {
                // Widgets are laid out in the work area, so one reaching past its monitor would
                // put them where they cannot be seen.
                problem =
                    std::string("a área de trabalho do monitor ") + name + " não está dentro dele";
            } else if (monitorNamed(monitor.name, monitors)) {
                problem = std::string("o monitor ") + name + " aparece duas vezes";
            }
            // Added after the search for duplicates, or it would find itself. An entry with a
            // problem is added too, but the list is then discarded.
            monitors.push_back(std::move(monitor));
        }
        g_variant_unref(entry);
    }
    g_variant_unref(list);
    if (!problem.empty()) {
        returnError(invocation, HostError{"InvalidArgument", "monitores inválidos: " + problem});
        return;
    }
    watchClient(sender);
    std::string names;
    for (const auto& monitor : monitors) {
        names += (names.empty() ? "" : ", ") + monitor.name + " " +
                 std::to_string(monitor.geometry.width) + "x" +
                 std::to_string(monitor.geometry.height);
    }
    // An empty report is valid and logged as none: it is how a client says that it has no
    // monitors.
    log_.write("monitores de " + sender + ": " + (names.empty() ? "nenhum" : names));
    arrangement_->report(sender, std::move(monitors));
    arrange(arrangement_->plan());
    returnNothing(invocation, std::nullopt);
}

// Asks the front end that reports the monitors which one the pointer is on, and passes the name to
// the answer. With no reporter or no connection it answers at once, before returning, so callers
// must not count on a delay.
void HostService::askPointer(std::function<void(std::string)> answer) {
    const std::string reporter = arrangement_->reporter();
    if (reporter.empty() || !connection_) {
        answer("");
        return;
    }
    // NO_AUTO_START keeps the bus from launching a program for the sake of this question.
    g_dbus_connection_call(
        connection_, reporter.c_str(), frontObjectPath, frontInterfaceName, "GetPointerMonitor",
        nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, pointerAnswerMs, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes back the function allocated for the call, so it is freed when this callback
            // ends, whether or not a reply came.
            std::unique_ptr<std::function<void(std::string)>> told(
                static_cast<std::function<void(std::string)>*>(data));
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            std::string monitor;
            // An error or a timeout gives no reply and leaves the monitor unnamed; the placement
            // goes on without that preference.
            if (reply) {
                const char* name = nullptr;
                g_variant_get(reply, "(&s)", &name);
                // Copied before the reply is released, as the pointer belongs to it.
                monitor = name;
                g_variant_unref(reply);
            }
            (*told)(monitor);
        },
        new std::function<void(std::string)>(std::move(answer)));
}

// Applies a plan, announces it if it changed something, and tells the person about widgets left
// without room.
void HostService::arrange(const Arrangement::Plan& plan) {
    std::vector<std::string> unfit;
    if (arrangement_->apply(plan, unfit, log_)) {
        emit("PlacementsChanged", nullptr);
    }
    // Notifies when the set of hidden widgets changes and is not empty. Going from {a} to {a} is
    // silent and from {a} to {a, b} is told; after {a} to {}, a later {a} is told again.
    if (unfit != unfit_ && !unfit.empty()) {
        const std::string message = std::to_string(unfit.size()) +
                                    " widget(s) não cabem na área de trabalho e ficam "
                                    "escondidos até haver espaço";
        log_.write(message);
        notify("Sem espaço para widgets", message);
    }
    // Stored even when nothing was said, since the next comparison is with the latest state and
    // not with the last notification.
    unfit_ = std::move(unfit);
}

// Shows a desktop notification without waiting for it. A failure is logged and goes no further, so
// it cannot change the outcome of the request that led here.
void HostService::notify(const std::string& summary, const std::string& body) {
    if (!connection_) {
        return;
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string("app.tavrinel.Tavrinel"));
    g_dbus_connection_call(
        connection_, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", "Tavrinel", 0u, "", summary.c_str(), body.c_str(), nullptr,
                      &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (reply) {
                g_variant_unref(reply);
            } else {
                // Said in the log: the request itself has already told its caller.
                static_cast<HostService*>(self)->log_.write(
                    std::string("notificação não mostrada: ") + error->message);
                g_clear_error(&error);
            }
        },
        this);
}

// Ends the host at a client's request. The loop is stopped from the flush's callback whatever its
// result, so a failed flush does not keep the process running.
void HostService::quit(GDBusMethodInvocation* invocation) {
    log_.write("encerrando a pedido");
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // The answer leaves before the loop ends and the name goes.
    g_dbus_connection_flush(
        connection_, nullptr,
        +[](GObject*, GAsyncResult*, gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
        },
        loop_);
}

}  // namespace widgetd
