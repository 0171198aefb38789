#include "platform/widgetd/program/HostService.h"

#include "platform/widgetd/GalleryKinds.h"
#include "platform/widgetd/HostInterface.h"

#include <algorithm>

namespace widgetd {
namespace {

void returnError(GDBusMethodInvocation* invocation, const HostError& error) {
    std::string name = std::string(interfaceName) + ".Error." + error.name;
    g_dbus_method_invocation_return_dbus_error(invocation, name.c_str(), error.message.c_str());
}

void returnNothing(GDBusMethodInvocation* invocation, const std::optional<HostError>& error) {
    if (error) {
        returnError(invocation, *error);
    } else {
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

std::string text(GVariant* parameters, gsize index) {
    GVariant* child = g_variant_get_child_value(parameters, index);
    std::string value = g_variant_get_string(child, nullptr);
    g_variant_unref(child);
    return value;
}

}  // namespace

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
        .placementsChanged = [this] { emit("PlacementsChanged", nullptr); },
        .galleryChanged =
            [this] {
                snapshots_.forget();
                emit("GalleryChanged", nullptr);
            },
    };
    host_ = std::make_unique<WidgetHost>(std::move(options), log, std::move(events));
}

HostService::~HostService() {
    for (const auto& [client, watch] : clientWatches_) {
        g_bus_unwatch_name(watch);
    }
    if (registrationId_ && connection_) {
        g_dbus_connection_unregister_object(connection_, registrationId_);
    }
    if (ownerId_) {
        g_bus_unown_name(ownerId_);
    }
    // Its reports reach the host: it goes first.
    desktopAppearance_.reset();
    host_.reset();
    g_clear_object(&connection_);
    if (introspection_) {
        g_dbus_node_info_unref(introspection_);
    }
}

void HostService::start() {
    followDesktop();
    host_->start();
    ownerId_ = g_bus_own_name(G_BUS_TYPE_SESSION, busName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                              &HostService::onBusAcquired, &HostService::onNameAcquired,
                              &HostService::onNameLost, this, nullptr);
}

void HostService::followDesktop() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        // Owning the name fails the same way and says so; the host's own setting stands.
        g_clear_error(&error);
        return;
    }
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

std::string HostService::desktopAppearance() const {
    return std::string(::desktop::appearanceName(
        desktopAppearance_ ? desktopAppearance_->current().appearance : ownAppearance_));
}

void HostService::drawIn(::desktop::Appearance appearance, ::desktop::AppearanceSource source) {
    log_.write("aparência " + std::string(::desktop::appearanceName(appearance)) + " (" +
               std::string(::desktop::appearanceSourceName(source)) + ")" +
               (held_ ? ", mas " + *held_ + " foi escolhida" : ""));
    if (!held_) {
        (void)host_->setAppearance(std::string(::desktop::appearanceName(appearance)));
    }
}

void HostService::onBusAcquired(GDBusConnection* connection, const gchar*, gpointer data) {
    auto* self = static_cast<HostService*>(data);
    self->connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
    static const GDBusInterfaceVTable vtable{
        &HostService::onMethodCall, &HostService::onGetProperty, nullptr, {}};
    GError* error = nullptr;
    self->registrationId_ = g_dbus_connection_register_object(connection, objectPath,
                                                              self->introspection_->interfaces[0],
                                                              &vtable, self, nullptr, &error);
    if (!self->registrationId_) {
        self->log_.write(std::string("não consegui publicar o objeto: ") + error->message);
        g_clear_error(&error);
        self->failed_ = true;
        g_main_loop_quit(self->loop_);
    }
}

void HostService::onNameAcquired(GDBusConnection*, const gchar* name, gpointer data) {
    auto* self = static_cast<HostService*>(data);
    self->owned_ = true;
    self->log_.write(std::string("atendendo em ") + name);
    if (self->serving_) {
        self->serving_();
    }
}

void HostService::onNameLost(GDBusConnection* connection, const gchar* name, gpointer data) {
    auto* self = static_cast<HostService*>(data);
    if (!connection) {
        self->log_.write("sem barramento de sessão do D-Bus");
    } else if (self->owned_) {
        self->log_.write(std::string("perdi o nome ") + name);
    } else {
        self->log_.write(std::string("outro widgetd já atende em ") + name);
    }
    self->failed_ = true;
    g_main_loop_quit(self->loop_);
}

GVariant* HostService::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* property, GError** error, gpointer) {
    if (g_strcmp0(property, "Version") == 0) {
        return g_variant_new_uint32(interfaceVersion);
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "sem a propriedade %s",
                property);
    return nullptr;
}

void HostService::onMethodCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<HostService*>(data);
    if (g_strcmp0(method, "GetPictureAtScale") == 0) {
        self->pictureAtScale(sender ? sender : "", parameters, invocation);
    } else if (g_strcmp0(method, "GetGallery") == 0) {
        self->gallery(invocation);
    } else if (g_strcmp0(method, "GetGallerySnapshot") == 0) {
        self->gallerySnapshot(parameters, invocation);
    } else {
        self->call(method, parameters, invocation);
    }
}

void HostService::pictureAtScale(const std::string& sender, GVariant* parameters,
                                 GDBusMethodInvocation* invocation) {
    const char* id = nullptr;
    guint32 scale = 0;
    g_variant_get(parameters, "(&su)", &id, &scale);
    const std::string wanter = "bus " + sender;
    if (!sender.empty() && !clientWatches_.contains(sender)) {
        clientWatches_[sender] = g_bus_watch_name_on_connection(
            connection_, sender.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
            &HostService::onClientVanished, this, nullptr);
    }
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
            g_variant_builder_add(&entry, "{sv}", "families", g_variant_builder_end(&families));
            g_variant_builder_add_value(&list, g_variant_builder_end(&entry));
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(aa{sv})", &list));
    });
}

void HostService::gallerySnapshot(GVariant* parameters, GDBusMethodInvocation* invocation) {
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
        snapshots_.snapshot(
            kind, family, host_->rendering().appearance, 2,
            [invocation, kind](std::optional<std::string> png) {
                if (!png) {
                    returnError(invocation, HostError{"ExtensionFailed",
                                                      "a extensão não desenhou a amostra de " +
                                                          kind + "; veja o log"});
                    return;
                }
                GVariant* bytes =
                    g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, png->data(), png->size(), 1);
                g_dbus_method_invocation_return_value(invocation, g_variant_new_tuple(&bytes, 1));
            });
    });
}

// Pictures at its scales stay until their widgets are drawn anew, then are drawn no more.
void HostService::onClientVanished(GDBusConnection*, const gchar* name, gpointer data) {
    auto* self = static_cast<HostService*>(data);
    auto found = self->clientWatches_.find(name);
    if (found == self->clientWatches_.end()) {
        return;
    }
    g_bus_unwatch_name(found->second);
    self->clientWatches_.erase(found);
    self->host_->dropScales(std::string("bus ") + name);
    self->log_.write(std::string("o cliente ") + name +
                     " saiu do barramento: as escalas que pediu não são mais desenhadas");
}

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
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("aa{sv}"));
        for (const auto& placement : host.placements()) {
            GVariantBuilder widget;
            g_variant_builder_init(&widget, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&widget, "{sv}", "kind",
                                  g_variant_new_string(placement.kind.c_str()));
            g_variant_builder_add(&widget, "{sv}", "family",
                                  g_variant_new_string(placement.family.c_str()));
            g_variant_builder_add(&widget, "{sv}", "id",
                                  g_variant_new_string(placement.id.c_str()));
            g_variant_builder_add_value(&list, g_variant_builder_end(&widget));
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(aa{sv})", &list));
    } else if (method == "Place") {
        // Answered when the extension has said what it offers, perhaps after a round.
        host.place(text(parameters, 0), text(parameters, 1),
                   [invocation](std::variant<std::string, HostError> placed) {
                       if (auto* id = std::get_if<std::string>(&placed)) {
                           g_dbus_method_invocation_return_value(invocation,
                                                                 g_variant_new("(s)", id->c_str()));
                       } else {
                           returnError(invocation, std::get<HostError>(placed));
                       }
                   });
    } else if (method == "Remove") {
        returnNothing(invocation, host.remove(text(parameters, 0)));
    } else if (method == "Click") {
        double x = 0;
        double y = 0;
        const char* id = nullptr;
        g_variant_get(parameters, "(&sdd)", &id, &x, &y);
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
            returnError(invocation, HostError{"InvalidArgument", "aparência desconhecida: " + name +
                                                                     " (light ou dark)"});
            return;
        }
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

}  // namespace widgetd
