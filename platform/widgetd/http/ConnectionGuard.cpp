#include "platform/widgetd/http/ConnectionGuard.h"

#include <algorithm>
#include <utility>

namespace widgetd::http {
namespace {

// How long accepting rests when the process is out of descriptors: long enough not to spin,
// short enough that nobody notices once one comes back.
constexpr guint resumeMilliseconds = 200;
// How long an answered connection stays open, unread, so that the client can read the answer
// before the close (with its body still unread) resets the connection.
constexpr std::chrono::seconds lingerTime{2};

std::string addressText(GSocketAddress* address) {
    if (!G_IS_INET_SOCKET_ADDRESS(address)) {
        return "";
    }
    gchar* text =
        g_inet_address_to_string(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(address)));
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

guint seconds(std::chrono::seconds duration) {
    return static_cast<guint>(std::clamp<std::int64_t>(duration.count(), 1, G_MAXINT / 1000));
}

}  // namespace

ConnectionGuard::ConnectionGuard(SoupServer* server, Limits limits,
                                 std::function<void(const std::string&)> log)
    : server_(server), limits_(limits), log_(std::move(log)) {}

ConnectionGuard::~ConnectionGuard() {
    if (acceptSource_) {
        g_source_destroy(acceptSource_);
        g_source_unref(acceptSource_);
    }
    if (resumeSource_) {
        g_source_remove(resumeSource_);
    }
    for (auto& [socket, connection] : connections_) {
        g_object_weak_unref(G_OBJECT(socket), &ConnectionGuard::onSocketGone, this);
        if (connection.deadline) {
            g_source_remove(connection.deadline);
        }
        g_clear_object(&connection.remote);
        g_clear_object(&connection.stolen);
    }
    connections_.clear();
    if (listener_) {
        g_socket_close(listener_, nullptr);
        g_object_unref(listener_);
    }
}

unsigned ConnectionGuard::listen(std::string& error) {
    GError* failure = nullptr;
    listener_ =
        g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &failure);
    GSocketAddress* local = nullptr;
    if (listener_) {
        GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
        g_object_unref(loopback);
        // Room to queue the connections that arrive while none can be accepted.
        g_socket_set_listen_backlog(listener_, 128);
        if (g_socket_bind(listener_, address, TRUE, &failure) &&
            g_socket_listen(listener_, &failure)) {
            local = g_socket_get_local_address(listener_, &failure);
        }
        g_object_unref(address);
    }
    if (!local) {
        error = failure ? failure->message : "erro desconhecido";
        g_clear_error(&failure);
        return 0;
    }
    const unsigned port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(local));
    g_object_unref(local);
    g_socket_set_blocking(listener_, FALSE);
    watch();
    return port;
}

void ConnectionGuard::watch() {
    acceptSource_ = g_socket_create_source(listener_, G_IO_IN, nullptr);
    g_source_set_callback(acceptSource_, G_SOURCE_FUNC(&ConnectionGuard::onAcceptable), this,
                          nullptr);
    g_source_attach(acceptSource_, g_main_context_get_thread_default());
}

gboolean ConnectionGuard::onAcceptable(GSocket*, GIOCondition, gpointer data) {
    auto* self = static_cast<ConnectionGuard*>(data);
    self->acceptAll();
    return self->acceptSource_ ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void ConnectionGuard::acceptAll() {
    for (;;) {
        if (countFrom("") >= limits_.total) {
            full_ = true;
            pause(0);
            return;
        }
        GError* error = nullptr;
        GSocket* client = g_socket_accept(listener_, nullptr, &error);
        if (client) {
            reportedShortage_ = false;
            admit(client);
            continue;
        }
        const bool drained = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
        if (!drained) {
            // Most likely out of descriptors: the waiting connections stay queued until some
            // are closed. Watching the socket now would only spin, so rest a moment.
            if (!reportedShortage_ && log_) {
                log_(std::string("a página não aceita conexões por ora: ") + error->message);
            }
            reportedShortage_ = true;
            pause(resumeMilliseconds);
        }
        g_clear_error(&error);
        return;
    }
}

// Stops watching the socket: for a while, or (0) until a connection ends.
void ConnectionGuard::pause(guint milliseconds) {
    if (acceptSource_) {
        g_source_destroy(acceptSource_);
        g_source_unref(acceptSource_);
        acceptSource_ = nullptr;
    }
    if (milliseconds > 0) {
        resumeSource_ = g_timeout_add(milliseconds, &ConnectionGuard::onResume, this);
    }
}

gboolean ConnectionGuard::onResume(gpointer data) {
    auto* self = static_cast<ConnectionGuard*>(data);
    self->resumeSource_ = 0;
    self->watch();
    return G_SOURCE_REMOVE;
}

std::size_t ConnectionGuard::countFrom(const std::string& address) const {
    return static_cast<std::size_t>(
        std::count_if(connections_.begin(), connections_.end(), [&](const auto& entry) {
            return !entry.second.closing && (address.empty() || entry.second.address == address);
        }));
}

// Past its share, an address's oldest connection that still has not said what it wants goes; one
// that is being answered is never cut short for a newcomer.
bool ConnectionGuard::makeRoom(const std::string& address) {
    if (countFrom(address) < limits_.perAddress) {
        return true;
    }
    Connection* oldest = nullptr;
    for (auto& [socket, connection] : connections_) {
        if (!connection.closing && !connection.headersRead && connection.address == address &&
            (!oldest || connection.order < oldest->order)) {
            oldest = &connection;
        }
    }
    if (!oldest) {
        return false;
    }
    close(*oldest);
    return true;
}

void ConnectionGuard::admit(GSocket* client) {
    GSocketAddress* remote = g_socket_get_remote_address(client, nullptr);
    GSocketAddress* local = g_socket_get_local_address(client, nullptr);
    const std::string address = addressText(remote);
    if (!remote || !local || !makeRoom(address)) {
        g_socket_close(client, nullptr);
        g_object_unref(client);
        g_clear_object(&remote);
        g_clear_object(&local);
        return;
    }
    Connection& connection = connections_[client];
    connection = Connection{.guard = this,
                            .socket = client,
                            .remote = remote,
                            .address = address,
                            .order = ++accepted_};
    g_object_weak_ref(G_OBJECT(client), &ConnectionGuard::onSocketGone, this);
    arm(connection, limits_.headerTime);
    GSocketConnection* stream = g_socket_connection_factory_create_connection(client);
    soup_server_accept_iostream(server_, G_IO_STREAM(stream), local, remote, nullptr);
    g_object_unref(stream);
    g_object_unref(local);
    g_object_unref(client);
}

ConnectionGuard::Connection* ConnectionGuard::byRemote(GSocketAddress* remote) {
    for (auto& [socket, connection] : connections_) {
        if (connection.remote == remote) {
            return &connection;
        }
    }
    return nullptr;
}

void ConnectionGuard::headersRead(SoupServerMessage* message, bool stream) {
    Connection* connection = byRemote(soup_server_message_get_remote_address(message));
    if (!connection || connection->closing) {
        return;
    }
    connection->headersRead = true;
    if (connection->deadline) {
        g_source_remove(connection->deadline);
        connection->deadline = 0;
    }
    if (!stream) {
        arm(*connection, limits_.requestTime);
    }
}

bool ConnectionGuard::answerAndClose(SoupServerMessage* message, std::string_view response) {
    Connection* connection = byRemote(soup_server_message_get_remote_address(message));
    if (!connection || connection->closing) {
        return false;
    }
    GIOStream* stream = soup_server_message_steal_connection(message);
    if (!stream) {
        return false;
    }
    // A few hundred bytes on a fresh connection: the socket's buffer takes them whole.
    g_socket_send_with_blocking(connection->socket, response.data(), response.size(), FALSE,
                                nullptr, nullptr);
    g_socket_shutdown(connection->socket, FALSE, TRUE, nullptr);
    connection->closing = true;
    connection->stolen = stream;
    arm(*connection, lingerTime);
    return true;
}

void ConnectionGuard::arm(Connection& connection, std::chrono::seconds after) {
    if (connection.deadline) {
        g_source_remove(connection.deadline);
    }
    connection.deadline =
        g_timeout_add_seconds(seconds(after), &ConnectionGuard::onDeadline, &connection);
}

gboolean ConnectionGuard::onDeadline(gpointer data) {
    auto* connection = static_cast<Connection*>(data);
    connection->deadline = 0;
    if (GIOStream* stolen = std::exchange(connection->stolen, nullptr)) {
        // The last reference to the socket may go with the stream, and this record with it.
        g_socket_close(connection->socket, nullptr);
        g_object_unref(stolen);
        return G_SOURCE_REMOVE;
    }
    connection->guard->close(*connection);
    return G_SOURCE_REMOVE;
}

// Shutting the socket down makes the server's next read end, and the server then closes and
// drops the connection as it would any that ended; its descriptor goes with it.
void ConnectionGuard::close(Connection& connection) {
    if (connection.deadline) {
        g_source_remove(connection.deadline);
        connection.deadline = 0;
    }
    connection.closing = true;
    g_socket_shutdown(connection.socket, TRUE, TRUE, nullptr);
}

void ConnectionGuard::onSocketGone(gpointer data, GObject* socket) {
    auto* self = static_cast<ConnectionGuard*>(data);
    auto found = self->connections_.find(reinterpret_cast<GSocket*>(socket));
    if (found == self->connections_.end()) {
        return;
    }
    if (found->second.deadline) {
        g_source_remove(found->second.deadline);
    }
    g_clear_object(&found->second.remote);
    self->connections_.erase(found);
    if (self->full_ && !self->acceptSource_ && self->countFrom("") < self->limits_.total) {
        self->full_ = false;
        self->watch();
    }
}

}  // namespace widgetd::http
