/*
 * Carries out one command line request by calling the host over the D-Bus session bus and printing
 * the answer. runClientCommand checks the arguments before it connects, then picks the bus method;
 * HostConnection makes the blocking calls and turns bus errors into ClientFailure, which is caught
 * in one place and becomes the error text and exit code. Results go to standard output and
 * messages to standard error, so that scripts can read the results alone. The exit code is 0 for
 * success, 1 for a failed call and 2 for wrong usage.
 */
#include "platform/widgetd/program/Client.h"

#include "platform/widgetd/HostInterface.h"
#include "platform/widgetd/program/PublishingAdvice.h"
#include "platform/widgetd/program/Usage.h"

#include <gio/gio.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <optional>

namespace widgetd {
namespace {

// Bounds each bus call, and separately the wait in quit() for the name to become free: 30 seconds
// each.
constexpr int callTimeoutMs = 30000;

struct ClientFailure {
    std::string message;
    std::string remoteName;  // the bus error's name, when the host refused
};

// Owns one reference to the session bus connection; copying is deleted because a second owner
// would release it twice.
class HostConnection {
  public:
    // When this throws, the destructor does not run, so it never sees a null connection.
    HostConnection() {
        GError* error = nullptr;
        connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!connection_) {
            std::string message = error->message;
            g_clear_error(&error);
            throw ClientFailure{"sem barramento de sessão do D-Bus (" + message + ")", ""};
        }
    }
    ~HostConnection() { g_object_unref(connection_); }
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;

    // The reply, or throws with a message for people. With the host's service file installed
    // the bus starts the host; without it, the call fails at once.
    GVariant* call(const char* method, GVariant* parameters, const char* replyType,
                   GDBusCallFlags flags = G_DBUS_CALL_FLAGS_NONE) {
        GError* error = nullptr;
        // The call takes over the floating `parameters`, so callers build them in place and never
        // release them. A null `replyType` accepts a reply of any type; otherwise a mismatch is an
        // error. The reply belongs to the caller, who must unref it.
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, busName, objectPath, interfaceName, method, parameters,
            replyType ? G_VARIANT_TYPE(replyType) : nullptr, flags, callTimeoutMs, nullptr, &error);
        if (reply) {
            return reply;
        }
        // The name is read before stripping, because stripping cuts the prefix that carries it out
        // of the message.
        gchar* remote = g_dbus_error_get_remote_error(error);
        std::string remoteName = remote ? remote : "";
        g_free(remote);
        g_dbus_error_strip_remote_error(error);
        std::string message = error->message;
        g_clear_error(&error);
        // The bus knows no such name, or tried to start its program and failed: in both cases the
        // host has to be started by hand.
        if (remoteName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
            remoteName == "org.freedesktop.DBus.Error.NameHasNoOwner" ||
            remoteName == "org.freedesktop.DBus.Error.Spawn.ChildExited" ||
            remoteName.starts_with("org.freedesktop.DBus.Error.Spawn.")) {
            throw ClientFailure{
                "o widgetd não está rodando e não pôde ser iniciado pelo "
                "barramento (" +
                    message + "); inicie-o com: widgetd serve",
                remoteName};
        }
        if (remoteName == "org.freedesktop.DBus.Error.NoReply") {
            throw ClientFailure{"o widgetd não respondeu a tempo", remoteName};
        }
        throw ClientFailure{message, remoteName};
    }

    // Ends the host, if one runs, and returns once its name is free: a call made afterwards
    // reaches a new host, never the one ending. False when none was running.
    bool quit() {
        GError* error = nullptr;
        // Asking the bus itself who owns the name does not start the host, which a call to the
        // host could do.
        GVariant* owner = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", busName), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, callTimeoutMs, nullptr, &error);
        gboolean running = FALSE;
        if (owner) {
            g_variant_get(owner, "(b)", &running);
            g_variant_unref(owner);
        }
        g_clear_error(&error);
        if (!running) {
            return false;
        }
        // The callbacks below are plain function pointers without captures, so what they share
        // travels through this struct by address. It has to outlive the watch, which is removed
        // before the function returns.
        struct Wait {
            GMainLoop* loop;
            bool gone = false;
        } wait{g_main_loop_new(nullptr, FALSE)};
        // The watch is set up before Quit is sent, so the name cannot be lost unnoticed between
        // the two.
        guint watch = g_bus_watch_name_on_connection(
            connection_, busName, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
            +[](GDBusConnection*, const gchar*, gpointer data) {
                auto* waiting = static_cast<Wait*>(data);
                waiting->gone = true;
                g_main_loop_quit(waiting->loop);
            },
            &wait, nullptr);
        // The host may have ended since the check above; without NO_AUTO_START this call could
        // start a new one only to end it.
        g_variant_unref(call("Quit", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START));
        guint timeout = g_timeout_add(
            callTimeoutMs,
            +[](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            wait.loop);
        if (!wait.gone) {
            g_main_loop_run(wait.loop);
        }
        // A timeout that fired has already removed itself, and removing it again would make GLib
        // complain. It is still pending only when the name went first.
        if (wait.gone) {
            g_source_remove(timeout);
        }
        g_bus_unwatch_name(watch);
        g_main_loop_unref(wait.loop);
        if (!wait.gone) {
            throw ClientFailure{"o widgetd não terminou a tempo"};
        }
        return true;
    }

  private:
    GDBusConnection* connection_ = nullptr;
};

void usage(const std::string& message) {
    std::cerr << "widgetd: " << message << "\n";
}

// Accepts only text that is a number to its last character: "12.5" passes, while "12px" stops at
// the p and fails, as does empty text. The decimal sign is a point in every locale, which strtod
// alone would not ensure.
bool parseNumber(const std::string& text, double& value) {
    char* end = nullptr;
    value = g_ascii_strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0';
}

// Asks for the placed widgets, then makes one more call for each one's picture. The array is
// printed only once complete, so a call that fails midway leaves standard output empty.
int list(HostConnection& host) {
    GVariant* reply = host.call("GetCurrentConfigurations", nullptr, "(aa{sv})");
    GVariant* widgets = g_variant_get_child_value(reply, 0);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    GVariantIter iter;
    g_variant_iter_init(&iter, widgets);
    while (GVariant* widget = g_variant_iter_next_value(&iter)) {
        nlohmann::ordered_json entry;
        for (const char* key : {"id", "kind", "family"}) {
            const char* value = nullptr;
            // A key that is absent or not a string is left out of the entry. With "&s" the text
            // still belongs to `widget`; the assignment copies it into the JSON.
            if (g_variant_lookup(widget, key, "&s", &value)) {
                entry[key] = value;
            }
        }
        const char* path = "";
        const char* links = "";
        if (entry.contains("id")) {
            std::string id = entry["id"];
            GVariant* picture = host.call("GetPicture", g_variant_new("(s)", id.c_str()), "(ss)");
            g_variant_get(picture, "(&s&s)", &path, &links);
            // An empty path becomes a JSON null, so the key is present for each widget that has an
            // id. The path is borrowed from `picture` and must be copied before the unref.
            entry["picture"] = *path ? nlohmann::ordered_json(path) : nullptr;
            g_variant_unref(picture);
        }
        out.push_back(std::move(entry));
        g_variant_unref(widget);
    }
    g_variant_unref(widgets);
    g_variant_unref(reply);
    std::cout << out.dump(2) << "\n";
    return 0;
}

}  // namespace

int runClientCommand(const std::string& command, std::span<const std::string> arguments) {
    const auto count = arguments.size();
    // Checked before the argument count, so a mistyped option is reported as such and not as a
    // wrong number of arguments.
    if (auto unknown = unknownOption(arguments)) {
        usage(*unknown);
        return 2;
    }
    // reload is missing here because it takes any number of kinds, including none.
    if ((command == "place" && count != 2) || (command == "remove" && count != 1) ||
        (command == "list" && count != 0) || (command == "click" && count != 3) ||
        (command == "quit" && count != 0)) {
        usage("número errado de argumentos para " + command);
        return 2;
    }
    double x = 0;
    double y = 0;
    if (command == "click" && (!parseNumber(arguments[1], x) || !parseNumber(arguments[2], y))) {
        usage("coordenadas inválidas: " + arguments[1] + " " + arguments[2]);
        return 2;
    }
    try {
        HostConnection host;
        if (command == "list") {
            return list(host);
        }
        if (command == "quit") {
            // Nothing to end is not a failure: the message is shown, but the exit code stays 0.
            if (!host.quit()) {
                std::cerr << "widgetd: o widgetd não estava rodando\n";
            }
            return 0;
        }
        if (command == "place") {
            GVariant* reply = host.call(
                "Place", g_variant_new("(ss)", arguments[0].c_str(), arguments[1].c_str()), "(s)");
            const char* id = nullptr;
            g_variant_get(reply, "(&s)", &id);
            // `id` points into the reply, so it is printed before the reply is released.
            std::cout << id << "\n";
            g_variant_unref(reply);
        } else if (command == "remove") {
            g_variant_unref(
                host.call("Remove", g_variant_new("(s)", arguments[0].c_str()), nullptr));
        } else if (command == "click") {
            GVariant* reply =
                host.call("Click", g_variant_new("(sdd)", arguments[0].c_str(), x, y), "(s)");
            const char* url = nullptr;
            g_variant_get(reply, "(&s)", &url);
            std::cout << url << "\n";
            g_variant_unref(reply);
        } else if (command == "reload") {
            // No kinds means all of them, and the loop below then has nothing to do. With two
            // kinds there are two calls in the given order, and a failure in the first skips the
            // second.
            if (arguments.empty()) {
                g_variant_unref(host.call("ReloadAllTimelines", nullptr, nullptr));
            }
            // Several kinds in a row, as a host application reloading its slots does.
            for (const auto& kind : arguments) {
                g_variant_unref(
                    host.call("ReloadTimelines", g_variant_new("(s)", kind.c_str()), nullptr));
            }
        } else {
            usage("comando desconhecido: " + command);
            return 2;
        }
        return 0;
    } catch (const ClientFailure& failure) {
        std::cerr << "widgetd: " << failure.message << "\n";
        // Only the end of the name is compared, so the prefix before it does not matter. The
        // advice is an extra line after the host's own message.
        if (failure.remoteName.ends_with(".Error.NothingOffered")) {
            if (auto advice = publishingAdvice()) {
                std::cerr << "widgetd: " << *advice << "\n";
            }
        }
        return 1;
    }
}

}  // namespace widgetd
