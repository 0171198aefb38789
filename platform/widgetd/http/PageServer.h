#pragma once

#include "platform/widgetd/HostLog.h"
#include "platform/widgetd/WidgetHost.h"
#include "platform/widgetd/http/ConnectionGuard.h"
#include "platform/widgetd/http/ExtensionFindings.h"
#include "platform/widgetd/http/GallerySnapshots.h"
#include "platform/widgetd/http/PageHtml.h"

#include <libsoup/soup.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace widgetd::http {

struct PageServerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The host's page in a browser: the placed widgets live, their links as buttons, the gallery.
// Served on the loopback address alone, to requests carrying the access token (in the query
// once, then in a cookie) and naming exactly that address as their Host, so neither other
// machines nor other sites in the user's browser can read it or act through it. Pictures are
// looked up by widget id in the host's own state; no path ever comes from a request. A request
// that is refused, or announces a body larger than its route takes, is answered from its headers
// alone: its body is never read.
class PageServer : public WidgetHostObserver {
  public:
    struct Options {
        std::string token;
        // The appearance "system" stands for; the page's own switch otherwise.
        std::function<std::string()> systemAppearance;
        // Told the switch's light or dark, which the desktop's later changes must not undo, or
        // nothing once "system" follows the desktop again.
        std::function<void(std::optional<std::string>)> holdAppearance;
        // The extension program, for the gallery's snapshots and findings; none leaves them out.
        std::string extension;
        ConnectionGuard::Limits connections;
    };

    PageServer(WidgetHost& host, HostLog& log, Options options);
    ~PageServer() override;
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Listens on 127.0.0.1 at a port the system picks; throws PageServerError.
    unsigned listen();
    unsigned port() const { return port_; }

    void pictureChanged(const std::string& id) override;
    void placementsChanged() override;

  private:
    struct Request;

    struct Refusal {
        guint status;
        std::string why;
    };

    static void onHeaders(SoupServer* server, SoupServerMessage* message, const char* path,
                          GHashTable* query, gpointer self);
    static void onRequest(SoupServer* server, SoupServerMessage* message, const char* path,
                          GHashTable* query, gpointer self);
    static void onStreamEnded(SoupServerMessage* message, gpointer self);
    static gboolean onKeepAlive(gpointer self);

    void screen(Request& request);
    void handle(Request& request);
    std::optional<Refusal> admission(Request& request, bool& tradeToken) const;
    void refuseEarly(SoupServerMessage* message, const Refusal& refusal);
    void get(Request& request);
    void post(Request& request);
    void openStream(SoupServerMessage* message);
    void answerSnapshot(SoupServerMessage* message, const std::string& path);
    void broadcast(const std::string& event);

    std::string desktopPage() const;
    std::string galleryPage() const;
    unsigned version(const std::string& id) const;

    WidgetHost& host_;
    HostLog& log_;
    Options options_;
    SoupServer* server_ = nullptr;
    std::unique_ptr<ConnectionGuard> connections_;
    unsigned port_ = 0;
    std::string origin_;  // http://127.0.0.1:<port>, the only Host and Origin accepted
    std::map<std::string, unsigned> versions_;
    std::string appearanceChoice_ = "system";
    std::string lastOpened_;
    std::vector<SoupServerMessage*> streams_;
    guint keepAliveSource_ = 0;
    GallerySnapshots snapshots_;
    ExtensionFindings findings_;
    // Answers that arrive after the server is gone (a Place still waiting) check this.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace widgetd::http
