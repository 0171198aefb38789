#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace widgetd::http {

// Accepts the page's connections itself and hands them to the server, so that no client can
// keep the page from answering others for long:
// - a connection that has not sent a whole request's headers within `headerTime` is closed,
//   and one whose request is not answered within `requestTime` too (event streams excepted);
// - one address holds at most `perAddress` connections: past that, its oldest connection still
//   waiting for its headers makes room, or the new one is closed at once;
// - with `total` connections open, accepting waits until one ends (the system queues the rest);
// - when the process runs out of descriptors, accepting pauses a moment and resumes, instead
//   of stopping for good.
// Each connection carries one request ("Connection: close"), so that none lingers idle.
class ConnectionGuard {
  public:
    struct Limits {
        std::size_t perAddress = 256;
        std::size_t total = 512;
        std::chrono::seconds headerTime{10};
        std::chrono::seconds requestTime{60};
    };

    ConnectionGuard(SoupServer* server, Limits limits, std::function<void(const std::string&)> log);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // Listens on 127.0.0.1 at a port the system picks: the port, or 0 with `error` set.
    unsigned listen(std::string& error);

    // The request's headers are in: its connection now has `requestTime` to be answered, or
    // all the time it needs when it carries an event stream.
    void headersRead(SoupServerMessage* message, bool stream);

    // Answers `message` with `response` (a whole HTTP response, headers and body) at once,
    // without reading whatever body the request announced, and closes the connection a moment
    // later, once the client had time to read the answer. False when the message's connection
    // is not one of this guard's; the server then still owns it.
    bool answerAndClose(SoupServerMessage* message, std::string_view response);

  private:
    struct Connection {
        ConnectionGuard* guard = nullptr;
        GSocket* socket = nullptr;  // not owned: the server's connection holds it
        // The peer's address as given to the server, which hands it back with each request
        // (owned here, so that its pointer stays this connection's).
        GSocketAddress* remote = nullptr;
        std::string address;
        std::uint64_t order = 0;  // acceptance order, the oldest first
        bool headersRead = false;
        bool closing = false;  // shut down, waiting for the server to let go of it
        guint deadline = 0;
        // Taken from the server to answer without reading the body; released at the deadline.
        GIOStream* stolen = nullptr;
    };

    static gboolean onAcceptable(GSocket* socket, GIOCondition condition, gpointer self);
    static gboolean onResume(gpointer self);
    static gboolean onDeadline(gpointer connection);
    static void onSocketGone(gpointer self, GObject* socket);
    Connection* byRemote(GSocketAddress* remote);

    void watch();
    void pause(guint milliseconds);
    void acceptAll();
    void admit(GSocket* client);
    bool makeRoom(const std::string& address);
    void arm(Connection& connection, std::chrono::seconds after);
    void close(Connection& connection);
    std::size_t countFrom(const std::string& address) const;

    SoupServer* server_;
    Limits limits_;
    std::function<void(const std::string&)> log_;
    GSocket* listener_ = nullptr;
    GSource* acceptSource_ = nullptr;
    guint resumeSource_ = 0;
    bool reportedShortage_ = false;
    bool full_ = false;  // accepting waits for a connection to end
    std::uint64_t accepted_ = 0;
    std::map<GSocket*, Connection> connections_;
};

}  // namespace widgetd::http
