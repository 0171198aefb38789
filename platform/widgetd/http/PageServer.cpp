#include "platform/widgetd/http/PageServer.h"

#include "platform/foundation/Data.h"
#include "platform/widgetd/http/AccessToken.h"
#include "platform/widgetd/http/PageHtml.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

namespace widgetd::http {
namespace {

// screen() sets the cookie under this name and cookieToken() looks for it, so both must use the
// constant.
constexpr char cookieName[] = "widgetd_token";
constexpr guint keepAliveSeconds = 15;
// Applied twice: screen() compares the declared length with it and post() the size that arrived. A
// body of 4096 bytes passes, one of 4097 gets 413.
constexpr std::size_t maxPostBytes = 4096;
// Set on a request once its headers passed screen().
constexpr char screenedMark[] = "widgetd-screened";
// The browsers' pictures: sharp on HiDPI screens, and shrunk without loss of note on others.
constexpr int pageScale = 2;
// The name under which the constructor asks the host for pageScale and the destructor gives it up;
// the two calls must use the same one.
constexpr char scaleWanter[] = "page";

// A missing header reads as an empty string, so callers cannot tell it from an empty one and need
// no null check.
std::string header(SoupServerMessage* message, const char* name) {
    const char* value =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message), name);
    return value ? value : "";
}

// Walks the Cookie header item by item, so "a=1; widgetd_token=abc" gives "abc". The wanted prefix
// includes the "=", which keeps a longer name such as "widgetd_token2" from matching. The first
// match wins, and without one the result is empty.
std::string cookieToken(SoupServerMessage* message) {
    const std::string cookies = header(message, "Cookie");
    std::string_view rest = cookies;
    const std::string wanted = std::string(cookieName) + "=";
    while (!rest.empty()) {
        auto end = rest.find(';');
        std::string_view item = rest.substr(0, end);
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        if (item.starts_with(wanted)) {
            return std::string(item.substr(wanted.size()));
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return "";
}

// Every ordinary answer goes through here and gets the same protective headers. The policy allows
// inline styles because the page places its frames and link buttons with style attributes, while
// scripts must come from this address. The body is copied, so callers may pass a temporary string.
void respond(SoupServerMessage* message, guint status, const char* type, std::string_view body) {
    soup_server_message_set_status(message, status, nullptr);
    auto* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_replace(headers, "Referrer-Policy", "no-referrer");
    soup_message_headers_replace(
        headers, "Content-Security-Policy",
        "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
        "img-src 'self'; connect-src 'self'; form-action 'self'; frame-ancestors 'none'; "
        "base-uri 'none'");
    soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

void refuse(SoupServerMessage* message, guint status, std::string_view why) {
    respond(message, status, "text/plain; charset=utf-8", std::string(why) + "\n");
}

bool wantsJSON(SoupServerMessage* message) {
    return header(message, "Accept").find("application/json") != std::string::npos;
}

// A POST's answer: JSON for the page's script, a way back to the page for a plain form.
void answerPost(SoupServerMessage* message, const nlohmann::json& answer, guint status = 200) {
    // Errors are sent as JSON even to a plain form, since a redirect would hide them. On success a
    // plain form gets 303, which makes the browser fetch "/" with GET, so reloading the page does
    // not post again.
    if (wantsJSON(message) || status != 200) {
        respond(message, status, "application/json", answer.dump());
        return;
    }
    respond(message, 303, "text/plain; charset=utf-8", "");
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location",
                                 "/");
}

void answerError(SoupServerMessage* message, const HostError& error) {
    // A widget the host does not know is 404; every other error of the host is 422.
    const guint status = error.name == "UnknownWidget" ? 404 : 422;
    answerPost(message, {{"error", error.message}, {"name", error.name}}, status);
}

// Accepts a text only if the whole of it is a finite number: "12.5" passes, while "", "12px",
// "inf" and "nan" give no value. g_ascii_strtod expects a point in any locale.
std::optional<double> parseNumber(const std::string& text) {
    char* end = nullptr;
    double value = g_ascii_strtod(text.c_str(), &end);
    if (text.empty() || !end || *end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// One request while it is being answered.
struct PageServer::Request {
    // The message and query are borrowed for the length of the handler call. An answer given later
    // must capture the message with a reference of its own, not this struct.
    SoupServerMessage* message;
    std::string method;
    std::string path;
    GHashTable* query;  // may be null

    std::string queryValue(const char* name) const {
        const char* value =
            query ? static_cast<const char*>(g_hash_table_lookup(query, name)) : nullptr;
        return value ? value : "";
    }
};

// snapshots_ and findings_ read options_.extension from the member, because the parameter has been
// moved from by then. options_ must therefore be declared before them in the class.
PageServer::PageServer(WidgetHost& host, HostLog& log, Options options)
    : host_(host),
      log_(log),
      options_(std::move(options)),
      snapshots_(options_.extension),
      findings_(options_.extension) {
    host_.addObserver(*this);
    (void)host_.wantScale(scaleWanter, "", pageScale);
}

// The order matters. alive_ is cleared first so that late answers from the extension leave the
// server alone, then the host and the timer stop calling in, and the libsoup server goes last.
PageServer::~PageServer() {
    *alive_ = false;
    host_.removeObserver(*this);
    host_.dropScales(scaleWanter);
    if (keepAliveSource_) {
        g_source_remove(keepAliveSource_);
    }
    // Its records of the connections go first: the server's ending does not report to it.
    connections_.reset();
    for (auto* stream : std::vector(streams_)) {
        // Disconnected before the server ends the connections; otherwise onStreamEnded would run
        // on an object that is being destroyed. The unref gives back the reference taken in
        // openStream().
        g_signal_handlers_disconnect_by_data(stream, this);
        g_object_unref(stream);
    }
    streams_.clear();
    // Null if listen() was never called.
    if (server_) {
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
}

// Registers both handlers before the port opens, so no request can arrive without passing
// screen(). Throws PageServerError if no port could be opened.
unsigned PageServer::listen() {
    server_ = soup_server_new("server-header", nullptr, nullptr);
    soup_server_add_early_handler(server_, nullptr, &PageServer::onHeaders, this, nullptr);
    soup_server_add_handler(server_, nullptr, &PageServer::onRequest, this, nullptr);
    connections_ = std::make_unique<ConnectionGuard>(
        server_, options_.connections, [this](const std::string& line) { log_.write(line); });
    std::string error;
    port_ = connections_->listen(error);
    if (port_ == 0) {
        throw PageServerError("não consegui escutar em 127.0.0.1: " + error);
    }
    // Holds the real port, known only now. admission() compares the Host and Origin headers with
    // this string, so its form must match exactly what browsers send.
    origin_ = "http://127.0.0.1:" + std::to_string(port_);
    keepAliveSource_ = g_timeout_add_seconds(keepAliveSeconds, &PageServer::onKeepAlive, this);
    log_.write("página em " + origin_);
    return port_;
}

// Called once the headers are in, before any of the body is read: everything that can be
// refused is refused here, so that a refused request costs its headers and nothing more.
void PageServer::onHeaders(SoupServer*, SoupServerMessage* message, const char* path,
                           GHashTable* query, gpointer self) {
    Request request{message, soup_server_message_get_method(message), path ? path : "", query};
    static_cast<PageServer*>(self)->screen(request);
}

void PageServer::onRequest(SoupServer*, SoupServerMessage* message, const char* path,
                           GHashTable* query, gpointer self) {
    Request request{message, soup_server_message_get_method(message), path ? path : "", query};
    static_cast<PageServer*>(self)->handle(request);
}

// Either answers the request at once or marks it as fit for handle(). The checks run from the
// cheapest grounds for refusal onwards: admission, then the form of the body, then the trade of
// the token. Only a request that passes them all reaches the mark at the end.
void PageServer::screen(Request& request) {
    SoupServerMessage* message = request.message;
    // One request per connection: none stays open idle, holding a descriptor.
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection",
                                 "close");
    bool tradeToken = false;
    if (auto refused = admission(request, tradeToken)) {
        refuseEarly(message, *refused);
        return;
    }
    // Only a form's few fields come with a POST, and nothing with the rest.
    auto* headers = soup_server_message_get_request_headers(message);
    // For methods other than POST the limit is 0, so a GET that declares even one byte of body is
    // refused with 413.
    const goffset limit = request.method == "POST" ? static_cast<goffset>(maxPostBytes) : 0;
    const SoupEncoding encoding = soup_message_headers_get_encoding(headers);
    // A chunked body does not say its length in advance, so it could not be held to the limit
    // before reading.
    if (encoding == SOUP_ENCODING_CHUNKED) {
        refuseEarly(message, {411, "envie o pedido com Content-Length"});
        return;
    }
    if (encoding == SOUP_ENCODING_CONTENT_LENGTH &&
        soup_message_headers_get_content_length(headers) > limit) {
        refuseEarly(message, {413, "pedido grande demais"});
        return;
    }
    if (tradeToken) {
        // Trade the token in the address for a cookie, and leave it out of the address bar.
        auto* answer = soup_server_message_get_response_headers(message);
        // Path=/ makes the cookie go with every address of the page, and HttpOnly keeps it out of
        // reach of scripts.
        std::string cookie =
            std::string(cookieName) + "=" + options_.token + "; Path=/; HttpOnly; SameSite=Strict";
        respond(message, 303, "text/plain; charset=utf-8", "");
        soup_message_headers_append(answer, "Set-Cookie", cookie.c_str());
        // Only the gallery is kept as a destination; any other path leads to the desktop. The rest
        // of the query is dropped together with the token.
        soup_message_headers_replace(answer, "Location",
                                     request.path == "/gallery" ? "/gallery" : "/");
        return;
    }
    // Tells the guard that the headers arrived in time to be judged, and whether this connection
    // is an event stream, which stays open far longer than an ordinary answer.
    connections_->headersRead(message, request.path == "/events");
    // Set last, after every way out above, so a request that was refused or redirected never
    // carries the mark that handle() asks for.
    g_object_set_data(G_OBJECT(message), screenedMark, GINT_TO_POINTER(1));
}

// A request with a body is answered without reading it, and its connection closed; one without
// is answered as usual.
void PageServer::refuseEarly(SoupServerMessage* message, const Refusal& refusal) {
    auto* headers = soup_server_message_get_request_headers(message);
    const SoupEncoding encoding = soup_message_headers_get_encoding(headers);
    // A declared length of 0 counts as no body, so such a request takes the ordinary way out.
    const bool body =
        encoding == SOUP_ENCODING_CHUNKED || (encoding == SOUP_ENCODING_CONTENT_LENGTH &&
                                              soup_message_headers_get_content_length(headers) > 0);
    if (body) {
        const std::string text = refusal.why + "\n";
        // Written out by hand because it goes straight to the connection, past libsoup's own
        // answer. Content-Length counts bytes including the added newline: "Host recusado\n" gives
        // 14. The headers set on the message do not apply here, so those needed are repeated.
        const std::string response =
            "HTTP/1.1 " + std::to_string(refusal.status) + " " +
            soup_status_get_phrase(refusal.status) +
            "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
            std::to_string(text.size()) +
            "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
            "Connection: close\r\n\r\n" +
            text;
        // If the guard cannot answer directly, the refusal is sent below as an ordinary response
        // instead.
        if (connections_->answerAndClose(message, response)) {
            return;
        }
    }
    refuse(message, refusal.status, refusal.why);
}

void PageServer::handle(Request& request) {
    // Every request passes through screen() first; one that did not is not answered here.
    if (!g_object_get_data(G_OBJECT(request.message), screenedMark)) {
        refuse(request.message, 403, "pedido recusado");
        return;
    }
    // HEAD takes the same path as GET, so get() builds the full answer for both.
    if (request.method == "GET" || request.method == "HEAD") {
        get(request);
    } else if (request.method == "POST") {
        post(request);
    } else {
        refuse(request.message, 405, "método não aceito");
    }
}

// Only this user's browser, on this address, with the secret: another site cannot name the
// page's Host (DNS rebinding) nor send the cookie along (SameSite=Strict), and a POST from
// elsewhere is stopped by its Origin as well. A GET bringing the token in its address is told
// to trade it for the cookie (`tradeToken`).
std::optional<PageServer::Refusal> PageServer::admission(Request& request, bool& tradeToken) const {
    if (header(request.message, "Host") != origin_.substr(std::string_view("http://").size())) {
        return Refusal{403, "Host recusado"};
    }
    const std::string queryToken = request.queryValue("token");
    // An absent token parameter must not count as an attempt, so emptiness is ruled out before the
    // comparison.
    const bool byQuery = !queryToken.empty() && sameToken(queryToken, options_.token);
    const bool byCookie = sameToken(cookieToken(request.message), options_.token);
    if (request.method == "POST") {
        // A POST needs the cookie and the exact Origin together; a token in its address is not
        // considered. A missing Origin reads as empty and is refused as well.
        if (!byCookie || header(request.message, "Origin") != origin_) {
            return Refusal{403, "pedido recusado: sem o token ou de outra origem"};
        }
        return std::nullopt;
    }
    // Tested before the cookie, so a link with the token is redirected even in a browser that
    // already holds the cookie, and the address is tidied all the same.
    if (byQuery) {
        tradeToken = true;
        return std::nullopt;
    }
    if (!byCookie) {
        return Refusal{403, "sem o token de acesso: abra o endereço que `widgetd open` mostra"};
    }
    return std::nullopt;
}

// Gives 0 for a widget whose picture has not changed since this server started; pictureChanged()
// counts on from there, so the first change makes it 1.
unsigned PageServer::version(const std::string& id) const {
    auto found = versions_.find(id);
    return found == versions_.end() ? 0 : found->second;
}

// Builds the page from the host's state at each request and keeps nothing between them, so a
// reload is enough to catch up with missed events.
std::string PageServer::desktopPage() const {
    std::vector<ShownWidget> widgets;
    for (const auto& placement : host_.placements()) {
        ShownWidget shown{placement.id,          placement.kind, placement.family,
                          version(placement.id), std::nullopt,   host_.displayName(placement.kind)};
        auto picture = host_.picture(placement.id);
        // The pair holds the picture's path and the text of its link map. With an error, an empty
        // path or a map that cannot be parsed, `links` stays absent and the widget is shown as not
        // drawn yet.
        if (auto* found = std::get_if<std::pair<std::string, std::string>>(&picture)) {
            if (!found->first.empty()) {
                shown.links = parseLinkMap(found->second);
            }
        }
        widgets.push_back(std::move(shown));
    }
    return desktopHTML(widgets, appearanceChoice_, lastOpened_);
}

// Chooses the answer by path alone; `q` on the gallery is the one query value read here. Paths
// compare exactly except for the prefixes of snapshots, pictures and links.
void PageServer::get(Request& request) {
    SoupServerMessage* message = request.message;
    const std::string& path = request.path;
    if (path == "/") {
        respond(message, 200, "text/html; charset=utf-8", desktopPage());
    } else if (path == "/widgets") {
        // The same page; the script takes the widgets' part out of it.
        respond(message, 200, "text/html; charset=utf-8", desktopPage());
    } else if (path == "/gallery") {
        if (!host_.configurations()) {
            host_.invalidateConfigurations();
        }
        // The last check's findings now; a fresh check for the next visit. The snapshots are
        // drawn anew for this visit, as the plugins may have published since the last one.
        findings_.refresh();
        snapshots_.forget();
        respond(message, 200, "text/html; charset=utf-8",
                galleryHTML(host_.configurations(), findings_.last(), appearanceChoice_,
                            request.queryValue("q")));
    } else if (path == "/page.js") {
        respond(message, 200, "text/javascript; charset=utf-8", pageScript);
    } else if (path == "/page.css") {
        respond(message, 200, "text/css; charset=utf-8", pageStyle);
    } else if (path.starts_with("/snapshot/")) {
        answerSnapshot(message, path);
    } else if (path == "/events") {
        openStream(message);
    } else if (path.starts_with("/picture/") || path.starts_with("/links/")) {
        const bool wantsPicture = path.starts_with("/picture/");
        // The search starts at 1 to pass the leading slash, so both "/picture/abc" and
        // "/links/abc" give "abc".
        const std::string id = path.substr(path.find('/', 1) + 1);
        auto picture = host_.picture(id, pageScale);
        auto* found = std::get_if<std::pair<std::string, std::string>>(&picture);
        // An empty path means that nothing is drawn yet, and it gets the same 404 as an unknown
        // widget.
        if (!found || found->first.empty()) {
            refuse(message, 404, "sem imagem para este widget");
            return;
        }
        if (!wantsPicture) {
            respond(message, 200, "application/json", found->second);
            return;
        }
        // The path is the host's own, found by a placed widget's id.
        auto bytes = foundation::Data::contentsOfFile(found->first);
        // The file may have gone between the host's answer and this read, so a failed read is a
        // plain 404.
        if (!bytes) {
            refuse(message, 404, "sem imagem para este widget");
            return;
        }
        respond(message, 200, "image/png", bytes->view());
    } else {
        refuse(message, 404, "não encontrado");
    }
}

// Decodes the form and acts on the path. The decoded table must be released on every way out: once
// at the end, and separately before the early return in the click branch.
void PageServer::post(Request& request) {
    SoupServerMessage* message = request.message;
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    GBytes* flat = soup_message_body_flatten(body);
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(flat, &size));
    // screen() judged the length the client declared; this measures what was actually received.
    if (size > maxPostBytes) {
        g_bytes_unref(flat);
        refuse(message, 413, "pedido grande demais");
        return;
    }
    // soup_form_decode wants a NUL-terminated string, which the bytes of a body are not, hence the
    // copy. An empty body may have no data pointer, and an empty string stands in for it.
    GHashTable* form = soup_form_decode(std::string(data ? data : "", size).c_str());
    g_bytes_unref(flat);
    // Returns a copy, with "" for a field that was not sent, so the values stay valid after the
    // table is released.
    auto field = [form](const char* name) {
        const char* value = static_cast<const char*>(g_hash_table_lookup(form, name));
        return std::string(value ? value : "");
    };
    const std::string& path = request.path;
    if (path == "/click") {
        const std::string id = field("id");
        const std::string link = field("link");
        double x = 0;
        double y = 0;
        // Read anew at the click, so the index the browser sends is resolved against the current
        // link map, which may be newer than the one its page was built from.
        auto picture = host_.picture(id);
        auto* found = std::get_if<std::pair<std::string, std::string>>(&picture);
        std::optional<LinkMap> map = found ? parseLinkMap(found->second) : std::nullopt;
        // The middle of the chosen area, so the host finds the link there as any click would.
        if (map && link == "widget") {
            // The widget's own link answers wherever no button lies: a corner free of them.
            x = y = -1;
            // The corners are tried half a point inside the edges, so they still lie on the
            // widget. At 170 by 170 they are (0.5, 0.5), (169.5, 0.5), (0.5, 169.5) and (169.5,
            // 169.5). If buttons cover all four, x and y stay at -1, outside the widget.
            for (auto corner : {std::pair{0.5, 0.5}, std::pair{map->width - 0.5, 0.5},
                                std::pair{0.5, map->height - 0.5},
                                std::pair{map->width - 0.5, map->height - 0.5}}) {
                // Named copies: Clang 14 cannot capture structured bindings in a lambda.
                const double cx = corner.first;
                const double cy = corner.second;
                bool covered = std::any_of(map->links.begin(), map->links.end(), [&](auto& a) {
                    // The left and top edges belong to the area, the right and bottom ones do not,
                    // so two buttons side by side never both claim a point.
                    return cx >= a.x && cx < a.x + a.width && cy >= a.y && cy < a.y + a.height;
                });
                if (!covered) {
                    x = cx;
                    y = cy;
                    break;
                }
            }
        } else if (auto index = parseNumber(link);
                   map && index && *index >= 0 && *index < static_cast<double>(map->links.size())) {
            // The cast is sound because the condition has already kept the index from 0 to below
            // the number of links. An area at x 10 with width 40 is clicked at x 30.
            const auto& area = map->links[static_cast<std::size_t>(*index)];
            x = area.x + area.width / 2;
            y = area.y + area.height / 2;
        } else if (!field("x").empty()) {
            // A click given by coordinates instead of a link. A coordinate that is missing or not
            // a number becomes -1, which lies outside the widget.
            x = parseNumber(field("x")).value_or(-1);
            y = parseNumber(field("y")).value_or(-1);
        } else if (found) {
            // There is a picture, but `link` names nothing on it and no coordinates came. Without
            // a picture the code goes on to host_.click, so that the host gives the reason for the
            // refusal.
            g_hash_table_unref(form);
            answerPost(message, {{"error", "link desconhecido"}}, 422);
            return;
        }
        auto opened = host_.click(id, x, y);
        if (auto* url = std::get_if<std::string>(&opened)) {
            // Kept so that the desktop can show the last opened address after the redirect that a
            // plain form gets.
            lastOpened_ = *url;
            answerPost(message, {{"url", *url}});
        } else {
            answerError(message, std::get<HostError>(opened));
        }
    } else if (path == "/appearance") {
        std::string choice = field("appearance");
        std::string appearance = choice;
        // The host is given a concrete appearance, never "system". Without a callback to ask,
        // "light" is taken.
        if (choice == "system") {
            appearance = options_.systemAppearance ? options_.systemAppearance() : "light";
        }
        if (auto refused = host_.setAppearance(appearance)) {
            answerError(message, *refused);
        } else {
            // Stored only once the host has accepted the appearance, so a refused value never
            // reaches the page. What is kept is the choice, so "system" still shows as chosen
            // although the host got "light" or "dark".
            appearanceChoice_ = choice;
            if (options_.holdAppearance) {
                // No value means that nothing is held and the system's appearance is to be
                // followed.
                options_.holdAppearance(choice == "system" ? std::nullopt
                                                           : std::optional<std::string>(choice));
            }
            answerPost(message, {{"appearance", appearance}, {"choice", choice}});
        }
    } else if (path == "/remove") {
        if (auto refused = host_.remove(field("id"))) {
            answerError(message, *refused);
        } else {
            answerPost(message, nlohmann::json::object());
        }
    } else if (path == "/place") {
        // Answered once the extension has said what it offers.
        soup_server_message_pause(message);
        // The answer may come after this function has returned, so the message is kept alive until
        // the callback releases it. Pausing and taking the reference come before place(), so the
        // callback may run at any moment from then on.
        g_object_ref(message);
        host_.place(field("kind"), field("family"),
                    [message, alive = alive_](std::variant<std::string, HostError> placed) {
                        // alive_ is shared with the server and turns false when it is destroyed.
                        // The message is then neither answered nor resumed, but its reference is
                        // still given back.
                        if (*alive) {
                            if (auto* id = std::get_if<std::string>(&placed)) {
                                answerPost(message, {{"id", *id}});
                            } else {
                                answerError(message, std::get<HostError>(placed));
                            }
                            soup_server_message_unpause(message);
                        }
                        g_object_unref(message);
                    });
    } else {
        refuse(message, 404, "não encontrado");
    }
    // Releasing the table here does no harm to a placement still under way, as place() was given
    // copies of the fields.
    g_hash_table_unref(form);
}

// /snapshot/<kind>/<family>, for a kind and family the extension offers and nothing else.
void PageServer::answerSnapshot(SoupServerMessage* message, const std::string& path) {
    const std::string rest = path.substr(std::string_view("/snapshot/").size());
    // Splits at the last slash, so a kind may itself contain slashes: "a/b/small@1x" gives kind
    // "a/b" and family "small@1x". Without a slash both stay empty.
    const auto slash = rest.rfind('/');
    const std::string kind = slash == std::string::npos ? "" : rest.substr(0, slash);
    std::string family = slash == std::string::npos ? "" : rest.substr(slash + 1);
    // "small@1x": the picture for screens of that scale; two pixels per point otherwise.
    int scale = 2;
    if (const auto at = family.find('@'); at != std::string::npos) {
        const std::string density = family.substr(at + 1);
        // A density other than 1x, 2x or 3x gives 0, which is refused below along with sizes that
        // are not offered.
        scale = density == "1x" ? 1 : density == "2x" ? 2 : density == "3x" ? 3 : 0;
        family.erase(at);
    }
    // The address uses the short family names, while the extension's configurations list the
    // "system" ones, so the name is translated before the comparison.
    const std::string systemFamily = family == "small"    ? "systemSmall"
                                     : family == "medium" ? "systemMedium"
                                     : family == "large"  ? "systemLarge"
                                                          : "";
    bool offered = false;
    if (const auto& configurations = host_.configurations();
        configurations && configurations->is_array()) {
        for (const auto& configuration : *configurations) {
            if (configuration.is_object() && configuration.value("kind", "") == kind &&
                configuration.contains("supportedFamilies") &&
                configuration["supportedFamilies"].is_array()) {
                for (const auto& supported : configuration["supportedFamilies"]) {
                    // Once true it stays true, so a kind listed in several configurations is
                    // offered if any of them supports the family.
                    offered = offered || (supported.is_string() && supported == systemFamily);
                }
            }
        }
    }
    if (!offered || scale == 0 || !snapshots_.available()) {
        refuse(message, 404, "a extensão não oferece este widget neste tamanho");
        return;
    }
    // As in post(), the answer waits for the extension, so the message is paused and referenced
    // before the request is made.
    soup_server_message_pause(message);
    g_object_ref(message);
    snapshots_.snapshot(kind, family, host_.rendering().appearance, scale,
                        [message, alive = alive_](std::optional<std::string> png) {
                            if (*alive) {
                                if (png) {
                                    respond(message, 200, "image/png", *png);
                                } else {
                                    // The request itself was fine but the extension gave no
                                    // picture, hence 502 and not 404.
                                    refuse(message, 502, "a extensão não desenhou a amostra");
                                }
                                soup_server_message_unpause(message);
                            }
                            g_object_unref(message);
                        });
}

// Starts a server-sent event stream. The body is never marked complete, so the response stays open
// and broadcast() appends to it for as long as the client is there.
void PageServer::openStream(SoupServerMessage* message) {
    soup_server_message_set_status(message, 200, nullptr);
    auto* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_replace(headers, "Content-Type", "text/event-stream");
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    // Without this libsoup would keep every chunk already sent, and a page left open would make
    // the body grow without end.
    soup_message_body_set_accumulate(body, FALSE);
    // Tells the browser to wait 1000 milliseconds before connecting again after the stream breaks.
    // It also sends something at once, so the stream opens without waiting for an event.
    const std::string hello = "retry: 1000\n\n";
    soup_message_body_append(body, SOUP_MEMORY_COPY, hello.data(), hello.size());
    // streams_ owns this reference until onStreamEnded() or the destructor gives it back.
    g_object_ref(message);
    streams_.push_back(message);
    // A client that goes away mid-stream ends the message; it is then forgotten.
    g_signal_connect(message, "finished", G_CALLBACK(&PageServer::onStreamEnded), this);
    g_signal_connect(message, "disconnected", G_CALLBACK(&PageServer::onStreamEnded), this);
}

void PageServer::onStreamEnded(SoupServerMessage* message, gpointer data) {
    auto* self = static_cast<PageServer*>(data);
    auto found = std::find(self->streams_.begin(), self->streams_.end(), message);
    // Both signals lead here and may fire for the same message. The first call removes it, and a
    // later one finds nothing, so the reference is dropped once.
    if (found == self->streams_.end()) {
        return;
    }
    self->streams_.erase(found);
    g_signal_handlers_disconnect_by_data(message, self);
    // Comes last because it may free the message that the lines above still use.
    g_object_unref(message);
}

// `event` must be complete, with the blank line that ends an event in the stream format. Each
// stream gets its own copy, and unpausing makes libsoup write it, since a stream with nothing left
// to send stands still.
void PageServer::broadcast(const std::string& event) {
    for (auto* stream : streams_) {
        SoupMessageBody* body = soup_server_message_get_response_body(stream);
        soup_message_body_append(body, SOUP_MEMORY_COPY, event.data(), event.size());
        soup_server_message_unpause(stream);
    }
}

gboolean PageServer::onKeepAlive(gpointer data) {
    // A comment now and then finds the clients that left without a word.
    static_cast<PageServer*>(data)->broadcast(": \n\n");
    // Keeps the timer running until the destructor removes it.
    return G_SOURCE_CONTINUE;
}

void PageServer::pictureChanged(const std::string& id) {
    // Raised before the event goes out, so the number the script receives is the one desktopPage()
    // puts into the picture's address from now on.
    const unsigned next = ++versions_[id];
    broadcast("event: picture\ndata: " + nlohmann::json{{"id", id}, {"version", next}}.dump() +
              "\n\n");
}

void PageServer::placementsChanged() {
    // Carries no details: the script fetches the widgets' part again, so several changes in a row
    // need no particular order.
    broadcast("event: placements\ndata: {}\n\n");
}

}  // namespace widgetd::http
