/*
 * Plays the host's side of the D-Bus interface: it exports the object, takes the bus name, records
 * incoming calls and replies as the settings choose. The constructor starts a thread in run() and
 * waits until that thread reports readiness or a failure. Calls are dispatched on that thread to
 * handle(), which records them and then answers at once, later or not until shutdown. One mutex
 * guards the readiness flag, failure text, call list and answer count, and one condition variable
 * wakes the test threads waiting on them. The destructor makes the loop quit and joins the thread,
 * which gives the name back.
 */
#include "tests/control/FakeWidgetHost.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

constexpr const char* kBusName = "app.tavrinel.WidgetHost1";
constexpr const char* kObjectPath = "/app/tavrinel/WidgetHost1";

std::string readInterfaceXml() {
    std::ifstream file(TAVRINEL_WIDGET_HOST_XML);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

FakeWidgetHost::FakeWidgetHost(Settings settings)
    : settings_(std::move(settings)),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
    // A constructor that throws gets no destructor call, so the thread, loop and context are
    // released here. After a failure run() skips its loop and returns by itself, so the join needs
    // no quit. The lock is dropped first because the thread may still need the mutex while it
    // winds down.
    if (!failure_.empty()) {
        lock.unlock();
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
        throw std::runtime_error(failure_);
    }
}

FakeWidgetHost::~FakeWidgetHost() {
    // The quit is queued as a source on the context, not called directly: the constructor can
    // return before run() has entered g_main_loop_run, and a quit made before that point would be
    // lost.
    g_main_context_invoke(
        context_,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void FakeWidgetHost::run() {
    // GDBus delivers an object's method calls to the context that is thread-default when the
    // object is registered, so this must come before the registration.
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    std::string failure;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(readInterfaceXml().c_str(), &error);
    guint registration = 0;
    if (node != nullptr) {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (address != nullptr) {
            // A connection of the host's own, not GIO's shared one for the process, so that
            // closing it at the end cuts off no other user.
            connection_ = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            g_free(address);
        }
    }
    if (connection_ != nullptr) {
        static const GDBusInterfaceVTable vtable = {
            .method_call =
                [](GDBusConnection*, const char*, const char*, const char*, const char* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
                    static_cast<FakeWidgetHost*>(self)->handle(method, parameters, invocation);
                },
            .get_property = [](GDBusConnection*, const char*, const char*, const char*, const char*,
                               GError**, gpointer self) -> GVariant* {
                // The property's name is not looked at: a read of any property yields the version.
                return g_variant_new_uint32(static_cast<FakeWidgetHost*>(self)->settings_.version);
            },
            .set_property = nullptr,
            .padding = {}};
        // The object is registered before the name is requested, so a client that sees the name
        // finds the object behind it. Each step runs only if the one before succeeded, so `error`
        // is set at most once.
        registration = g_dbus_connection_register_object(
            connection_, kObjectPath, node->interfaces[0], &vtable, this, nullptr, &error);
        GVariant* reply =
            registration == 0
                ? nullptr
                : g_dbus_connection_call_sync(
                      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                      "org.freedesktop.DBus", "RequestName",
                      g_variant_new("(su)", kBusName, 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        if (reply != nullptr) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            // Reply 1 means that this connection is now the primary owner. A name held by someone
            // else comes back as another number in a normal reply, without a GError, so the
            // failure text is set by hand.
            if (result != 1)
                failure = "the widget host's bus name is taken";
            g_variant_unref(reply);
        }
    }
    if (error != nullptr)
        failure = error->message;
    g_clear_error(&error);
    if (node != nullptr)
        g_dbus_node_info_unref(node);

    {
        // The failure text is stored together with the flag, so the constructor, once awake, reads
        // the final outcome.
        std::lock_guard lock(mutex_);
        failure_ = failure;
        ready_ = true;
    }
    changed_.notify_all();
    if (failure.empty())
        g_main_loop_run(loop_);

    // Leave the bus in order: the name is gone before the next host of the same test asks for it.
    if (connection_ != nullptr) {
        // Returning an error also gives up the invocation, which the host has owned since handle()
        // stored it. The synchronous ReleaseName call below goes out after these errors, so they
        // are sent before the connection closes.
        for (auto* invocation : unanswered_) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.Failed", "the host stopped");
        }
        if (registration != 0)
            g_dbus_connection_unregister_object(connection_, registration);
        GVariant* released = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "ReleaseName", g_variant_new("(s)", kBusName), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, nullptr);
        if (released != nullptr)
            g_variant_unref(released);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    // Run what the closing left behind, then let go of the context.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
}

void FakeWidgetHost::handle(const char* method, GVariant* parameters,
                            GDBusMethodInvocation* invocation) {
    // Only string arguments are added, each after a space. An empty string still adds its space,
    // so a reload of kind "" is recorded as "ReloadTimelines ".
    std::string call = method;
    for (gsize i = 0; i < g_variant_n_children(parameters); ++i) {
        GVariant* argument = g_variant_get_child_value(parameters, i);
        if (g_variant_is_of_type(argument, G_VARIANT_TYPE_STRING)) {
            call += ' ';
            call += g_variant_get_string(argument, nullptr);
        }
        g_variant_unref(argument);
    }
    // Recorded before any reply is sent, so a caller that has its answer can already find the call
    // in calls().
    record(call);

    if (std::string_view(method) != "GetCurrentConfigurations") {
        // A null value sends an empty reply. The answer setting affects GetCurrentConfigurations
        // alone.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    switch (settings_.answer) {
        case Answer::Normally:
        case Answer::WithoutKind:
            answer(invocation);
            break;
        case Answer::Never:
            unanswered_.push_back(invocation);
            break;
        case Answer::Late: {
            struct Pending {
                FakeWidgetHost* host;
                GDBusMethodInvocation* invocation;
            };
            // g_timeout_add would attach to the default main context, which this thread does not
            // run, so the timer is created by hand and attached to context_. It fires once, and
            // removing it also deletes the Pending record.
            g_autoptr(GSource) timer =
                g_timeout_source_new(static_cast<guint>(settings_.lateBy.count()));
            g_source_set_callback(
                timer,
                [](gpointer data) -> gboolean {
                    auto* pending = static_cast<Pending*>(data);
                    pending->host->answer(pending->invocation);
                    return G_SOURCE_REMOVE;
                },
                new Pending{this, invocation},
                [](gpointer data) { delete static_cast<Pending*>(data); });
            g_source_attach(timer, context_);
            break;
        }
        case Answer::WithError:
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.DBus.Error.Failed", "the extension did not answer");
            break;
    }
}

// Replies with one dictionary per placed kind, in order. Kinds A, B, A become ids w1, w2, w3, so
// repeats stay distinct; no placed kinds give an empty array, not an error.
void FakeWidgetHost::answer(GDBusMethodInvocation* invocation) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("aa{sv}"));
    int number = 0;
    for (const auto& kind : settings_.placedKinds) {
        GVariantBuilder widget;
        g_variant_builder_init(&widget, G_VARIANT_TYPE("a{sv}"));
        // WithoutKind still lists every widget but leaves this one key out, giving a well-formed
        // reply that lacks what the client needs.
        if (settings_.answer != Answer::WithoutKind) {
            g_variant_builder_add(&widget, "{sv}", "kind", g_variant_new_string(kind.c_str()));
        }
        g_variant_builder_add(&widget, "{sv}", "family", g_variant_new_string("medium"));
        const std::string id = "w" + std::to_string(++number);
        g_variant_builder_add(&widget, "{sv}", "id", g_variant_new_string(id.c_str()));
        g_variant_builder_add_value(&list, g_variant_builder_end(&widget));
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(aa{sv})", &list));
    {
        // Counted only after the reply has been handed to GDBus. Error replies do not pass through
        // here and are not counted.
        std::lock_guard lock(mutex_);
        ++answers_;
    }
    changed_.notify_all();
}

void FakeWidgetHost::record(std::string call) {
    // Called outside the lock, so the callback may use calls() without deadlock; the list does not
    // yet hold the new call.
    if (settings_.onCall)
        settings_.onCall(call);
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    changed_.notify_all();
}

std::vector<std::string> FakeWidgetHost::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool FakeWidgetHost::waitForCalls(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Satisfied by `count` or more, and at once if they have already come, so a call that arrives
    // before the wait is not missed.
    return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
}

bool FakeWidgetHost::waitForAnswers(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return answers_ >= count; });
}

}  // namespace testsupport
