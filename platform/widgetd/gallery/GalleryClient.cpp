/*
 * Talks to the widget host over the session bus for a gallery: it watches the host's name, reads
 * the list of widget kinds, and asks for previews and placements. Each appearance of the host and
 * each GalleryChanged signal leads to a full new read of the list. Requests all pass through
 * call(), which hands its callback either a reply or an error text. Everything runs asynchronously
 * on the main loop, and destroying the client cancels the calls still under way.
 */
#include "platform/widgetd/gallery/GalleryClient.h"

#include "platform/widgetd/HostInterface.h"

#include <memory>

namespace widgetd::gallery {
namespace {

// Previews are drawn by the extension, which may take its time on a busy machine; a place
// waits for the extension to say what it offers.
constexpr int callTimeoutMs = 60000;

// Carries the callback across the asynchronous call; it is allocated in call() and freed when the
// call completes.
struct PendingCall {
    std::function<void(GVariant*, std::string)> done;
};

std::string entryText(GVariant* entry, const char* key) {
    // A missing key and a value of another type both give null here, and so an empty text.
    GVariant* value = g_variant_lookup_value(entry, key, G_VARIANT_TYPE_STRING);
    std::string text = value ? g_variant_get_string(value, nullptr) : "";
    if (value) {
        g_variant_unref(value);
    }
    return text;
}

std::vector<GalleryKind> kindsFromReply(GVariant* reply) {
    std::vector<GalleryKind> kinds;
    GVariant* list = g_variant_get_child_value(reply, 0);
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    while (GVariant* entry = g_variant_iter_next_value(&iter)) {
        GalleryKind kind{entryText(entry, "kind"),
                         entryText(entry, "name"),
                         entryText(entry, "description"),
                         {}};
        if (GVariant* families = g_variant_lookup_value(entry, "families", G_VARIANT_TYPE("as"))) {
            gsize count = 0;
            // Only the array is newly allocated; its strings belong to `families`, so they are
            // copied before that is released.
            const gchar** names = g_variant_get_strv(families, &count);
            for (gsize i = 0; i < count; ++i) {
                kind.families.emplace_back(names[i]);
            }
            g_free(names);
            g_variant_unref(families);
        }
        // An entry without a kind is dropped, since snapshot() and place() name a widget by it.
        // Other missing fields merely stay empty.
        if (!kind.kind.empty()) {
            kinds.push_back(std::move(kind));
        }
        g_variant_unref(entry);
    }
    g_variant_unref(list);
    return kinds;
}

}  // namespace

GalleryClient::GalleryClient(Events events) : events_(std::move(events)) {}

GalleryClient::~GalleryClient() {
    // The callbacks of cancelled calls still run later, but return without calling `done`, so
    // lambdas that captured `this` don't touch the destroyed client.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (signal_ && connection_) {
        // The subscription and the name watch both hold a bare pointer to this client, so they
        // must end with it.
        g_dbus_connection_signal_unsubscribe(connection_, signal_);
    }
    if (watch_) {
        g_bus_unwatch_name(watch_);
    }
    g_clear_object(&connection_);
}

void GalleryClient::start() {
    // Activating the host, as any of its clients does: the gallery is how people add widgets.
    watch_ =
        g_bus_watch_name(G_BUS_TYPE_SESSION, busName, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
                         &GalleryClient::onAppeared, &GalleryClient::onVanished, this, nullptr);
}

void GalleryClient::onAppeared(GDBusConnection* connection, const gchar*, const gchar*,
                               gpointer data) {
    auto* self = static_cast<GalleryClient*>(data);
    // The subscription goes by the host's well-known name and outlives a restart of the host, so
    // it is made once per connection; a second one would read the list twice for every signal.
    if (self->connection_ != connection) {
        if (self->signal_ && self->connection_) {
            g_dbus_connection_signal_unsubscribe(self->connection_, self->signal_);
        }
        g_clear_object(&self->connection_);
        self->connection_ = G_DBUS_CONNECTION(g_object_ref(connection));
        self->signal_ = g_dbus_connection_signal_subscribe(
            connection, busName, interfaceName, "GalleryChanged", objectPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &GalleryClient::onGalleryChanged, self, nullptr);
    }
    if (self->events_.host) {
        // The listener hears that the host is there before the list arrives, which comes with a
        // later turn of the main loop.
        self->events_.host(true);
    }
    // Whatever changed while the name had no owner came with no signal: read it all.
    self->readGallery();
}

// The connection and its subscription are kept, so a host that returns on the same connection
// needs no new setup.
void GalleryClient::onVanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<GalleryClient*>(data);
    if (self->events_.host) {
        self->events_.host(false);
    }
}

void GalleryClient::onGalleryChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar*, GVariant*, gpointer data) {
    static_cast<GalleryClient*>(data)->readGallery();
}

void GalleryClient::readGallery() {
    call("GetGallery", nullptr, "(aa{sv})", [this](GVariant* reply, std::string) {
        if (events_.gallery) {
            // A failed read is reported as an empty list, without the error text.
            events_.gallery(reply ? kindsFromReply(reply) : std::vector<GalleryKind>{});
        }
    });
}

void GalleryClient::snapshot(const std::string& kind, const std::string& family,
                             SnapshotAnswer answer) {
    call("GetGallerySnapshot", g_variant_new("(ss)", kind.c_str(), family.c_str()), "(ay)",
         [answer = std::move(answer)](GVariant* reply, std::string error) {
             if (!reply) {
                 answer(std::nullopt, error);
                 return;
             }
             GVariant* bytes = g_variant_get_child_value(reply, 0);
             gsize size = 0;
             const auto* data =
                 static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
             // An empty array may come with a null pointer, which std::string must not be given.
             // The bytes are copied before their variant is released.
             std::string png(data ? data : "", size);
             g_variant_unref(bytes);
             answer(std::move(png), "");
         });
}

void GalleryClient::place(const std::string& kind, const std::string& family, PlaceAnswer answer) {
    call("Place", g_variant_new("(ss)", kind.c_str(), family.c_str()), "(s)",
         [answer = std::move(answer)](GVariant* reply, std::string error) {
             if (!reply) {
                 answer(Refusal{error});
                 return;
             }
             const char* id = nullptr;
             // `&s` borrows the text from the reply, which call() releases after this callback, so
             // the answer gets its own copy.
             g_variant_get(reply, "(&s)", &id);
             answer(std::string(id));
         });
}

// `done` runs at once when there is no connection, otherwise later from the main loop, and not at
// all after cancellation. The reply is lent to it for the length of the call; a callback that
// wants to keep it must take a reference.
void GalleryClient::call(const char* method, GVariant* parameters, const char* replyType,
                         std::function<void(GVariant*, std::string)> done) {
    if (!connection_) {
        if (parameters) {
            // New parameters carry a floating reference that the bus call would normally take
            // over; here it is claimed and dropped so they don't leak.
            g_variant_unref(g_variant_ref_sink(parameters));
        }
        done(nullptr, "o serviço de widgets não está rodando");
        return;
    }
    auto* pending = new PendingCall{std::move(done)};
    g_dbus_connection_call(
        connection_, busName, objectPath, interfaceName, method, parameters,
        G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, cancellable_,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes ownership first, so the callback is freed on the early return too.
            std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                // The client is gone: nobody to tell.
                g_error_free(error);
                return;
            }
            std::string message;
            if (error) {
                // Removes the D-Bus error name from the front of the text and leaves the host's
                // own message.
                g_dbus_error_strip_remote_error(error);
                message = error->message;
                g_error_free(error);
            }
            call->done(reply, message);
            if (reply) {
                g_variant_unref(reply);
            }
        },
        pending);
}

}  // namespace widgetd::gallery
