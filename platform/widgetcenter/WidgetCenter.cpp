#include "platform/widgetcenter/WidgetCenter.h"

#include <gio/gio.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace widgetkit {

namespace {

constexpr const char* kBusName = "app.tavrinel.WidgetHost1";
constexpr const char* kObjectPath = "/app/tavrinel/WidgetHost1";
constexpr const char* kInterface = "app.tavrinel.WidgetHost1";
// The first interface version that offers InvalidateConfigurationRecommendations.
constexpr guint32 kRecommendationsVersion = 2;

// How long a question to the host may stay unanswered. Callers that wait less (the control
// library waits three seconds) simply stop listening; the reply is then dropped here.
constexpr int kQuestionTimeoutMs = 10'000;

// No request starts the host: see the class comment.
constexpr GDBusCallFlags kCallFlags = G_DBUS_CALL_FLAGS_NO_AUTO_START;

std::optional<std::vector<WidgetInfo>> decodeConfigurations(GVariant* reply) {
    GVariant* list = g_variant_get_child_value(reply, 0);
    std::vector<WidgetInfo> widgets;
    bool complete = true;
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    GVariant* entry = nullptr;
    while (g_variant_iter_loop(&iter, "@a{sv}", &entry)) {
        GVariantDict dict;
        g_variant_dict_init(&dict, entry);
        const char* kind = nullptr;
        const char* family = "";
        const char* id = "";
        // A widget without a kind is a malformed answer, not a widget to skip.
        if (!g_variant_dict_lookup(&dict, "kind", "&s", &kind))
            complete = false;
        g_variant_dict_lookup(&dict, "family", "&s", &family);
        g_variant_dict_lookup(&dict, "id", "&s", &id);
        if (complete)
            widgets.push_back({kind, family, id});
        g_variant_dict_clear(&dict);
    }
    g_variant_unref(list);
    if (!complete)
        return std::nullopt;
    return widgets;
}

}  // namespace

// Owns the thread that speaks to the bus: a private main context, iterated only there, and a
// private connection made on first use and again after the bus went away.
class WidgetCenter::Worker {
  public:
    using Task = std::function<void(GDBusConnection*)>;

    // Work not yet written to the bus: a posted task until it has run, or a question whose
    // answer decides what is asked next, until that answer has been handled. Held while alive.
    using Hold = std::shared_ptr<void>;

    Worker() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        // Born with every signal blocked, so that the host's signals reach the host's threads
        // (an interpreter handles them on its main thread, a C host may wait for them).
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        try {
            thread_ = std::thread([this] {
                g_main_context_push_thread_default(context_);
                g_main_loop_run(loop_);
            });
        } catch (...) {
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            throw;
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        // Named for whoever lists the host's threads.
        pthread_setname_np(thread_.native_handle(), "WidgetCenter");
        threadId_ = thread_.get_id();
        // The worker lives as long as the process; nothing waits for it at exit.
        thread_.detach();
    }

    // Runs `task` on the worker thread with the connection, or null when there is no bus. Tasks
    // run in the order they were posted.
    void post(Task task) {
        struct Posted {
            Worker* worker;
            Task task;
            Hold hold;  // let go once the task has run, or when the context drops it
        };
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* posted = static_cast<Posted*>(data);
                posted->task(posted->worker->connection());
                return G_SOURCE_REMOVE;
            },
            new Posted{this, std::move(task), hold()},
            [](gpointer data) { delete static_cast<Posted*>(data); });
    }

    Hold hold() {
        {
            std::lock_guard lock(pendingMutex_);
            ++pending_;
        }
        return Hold(nullptr, [this](void*) {
            std::lock_guard lock(pendingMutex_);
            if (--pending_ == 0)
                settled_.notify_all();
        });
    }

    // True once nothing is held, false when `bound` passed first or when asked on this worker's
    // own thread, where waiting would only keep the work from running.
    bool settle(std::chrono::milliseconds bound) {
        std::unique_lock lock(pendingMutex_);
        if (std::this_thread::get_id() == threadId_)
            return pending_ == 0;
        return settled_.wait_for(lock, bound, [this] { return pending_ == 0; });
    }

  private:
    GDBusConnection* connection() {
        if (connection_ != nullptr && g_dbus_connection_is_closed(connection_)) {
            g_clear_object(&connection_);
        }
        if (connection_ == nullptr) {
            GError* error = nullptr;
            gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
            if (address != nullptr) {
                // A connection of our own: the shared one would end the whole process when the
                // bus closes, and belongs to whoever else in the process uses the bus.
                connection_ = g_dbus_connection_new_for_address_sync(
                    address,
                    static_cast<GDBusConnectionFlags>(
                        G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                    nullptr, nullptr, &error);
                g_free(address);
            }
            g_clear_error(&error);
        }
        return connection_;
    }

    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
    std::thread::id threadId_;
    GDBusConnection* connection_ = nullptr;  // touched only on the worker thread

    std::mutex pendingMutex_;
    std::condition_variable settled_;
    int pending_ = 0;
};

namespace {

// Sends a method call that expects no reply: the caller learns nothing either way.
void sendWithoutReply(GDBusConnection* connection, const char* method, GVariant* parameters) {
    if (connection == nullptr) {
        if (parameters != nullptr)
            g_variant_unref(g_variant_ref_sink(parameters));
        return;
    }
    GDBusMessage* message =
        g_dbus_message_new_method_call(kBusName, kObjectPath, kInterface, method);
    if (parameters != nullptr)
        g_dbus_message_set_body(message, parameters);
    g_dbus_message_set_flags(message,
                             static_cast<GDBusMessageFlags>(G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED |
                                                            G_DBUS_MESSAGE_FLAGS_NO_AUTO_START));
    g_dbus_connection_send_message(connection, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                   nullptr);
    g_object_unref(message);
    // Written out before this thread handles anything else: a reply that arrives later (the
    // answer a caller waits for, then exits on) must not overtake a request still queued in
    // GDBus, which the process's exit would drop. Only this worker waits, never the caller.
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

// Sends a method call whose reply (or failure, as null) goes to `done` on the worker thread.
void ask(GDBusConnection* connection, const char* interface, const char* method,
         GVariant* parameters, const GVariantType* replyType, std::function<void(GVariant*)> done) {
    if (connection == nullptr) {
        if (parameters != nullptr)
            g_variant_unref(g_variant_ref_sink(parameters));
        done(nullptr);
        return;
    }
    using Done = std::function<void(GVariant*)>;
    g_dbus_connection_call(
        connection, kBusName, kObjectPath, interface, method, parameters, replyType, kCallFlags,
        kQuestionTimeoutMs, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Done> finish(static_cast<Done*>(data));
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            (*finish)(reply);
            if (reply != nullptr)
                g_variant_unref(reply);
        },
        new Done(std::move(done)));
}

}  // namespace

namespace {

// The shared instance once made, for the exit handler, which must not make one.
std::atomic<WidgetCenter*> sharedInstance{nullptr};

}  // namespace

WidgetCenter& WidgetCenter::shared() {
    // Never destroyed: its thread may still be waiting for a reply while the process exits.
    static WidgetCenter* instance = [] {
        auto* made = new WidgetCenter();
        sharedInstance.store(made);
        // The requests are written by the worker thread, which the process's end would stop
        // mid-queue: a caller that asks for a reload and exits at once would lose it. Run before
        // the process ends, or before the library holding this code is unloaded, since atexit
        // registers for the module that calls it.
        std::atexit([] { flushShared(kExitFlushBound); });
        return made;
    }();
    return *instance;
}

bool WidgetCenter::flushShared(std::chrono::milliseconds bound) {
    WidgetCenter* instance = sharedInstance.load();
    return instance == nullptr || instance->worker_.settle(bound);
}

WidgetCenter::WidgetCenter() : worker_(*new Worker()) {}

void WidgetCenter::reloadTimelines(std::string kind) {
    if (!g_utf8_validate(kind.data(), static_cast<gssize>(kind.size()), nullptr))
        return;
    worker_.post([kind = std::move(kind)](GDBusConnection* connection) {
        sendWithoutReply(connection, "ReloadTimelines", g_variant_new("(s)", kind.c_str()));
    });
}

void WidgetCenter::reloadAllTimelines() {
    worker_.post([](GDBusConnection* connection) {
        sendWithoutReply(connection, "ReloadAllTimelines", nullptr);
    });
}

void WidgetCenter::invalidateConfigurationRecommendations() {
    worker_.post([](GDBusConnection* connection) {
        sendWithoutReply(connection, "InvalidateConfigurationRecommendations", nullptr);
    });
}

void WidgetCenter::getCurrentConfigurations(CurrentConfigurationsCompletion completion) {
    worker_.post([completion = std::move(completion)](GDBusConnection* connection) mutable {
        ask(connection, kInterface, "GetCurrentConfigurations", nullptr, G_VARIANT_TYPE("(aa{sv})"),
            [completion = std::move(completion)](GVariant* reply) {
                completion(reply == nullptr ? std::nullopt : decodeConfigurations(reply));
            });
    });
}

void WidgetCenter::offersConfigurationRecommendations(std::function<void(bool)> completion) {
    worker_.post([this, completion = std::move(completion)](GDBusConnection* connection) mutable {
        // Held until the completion has run: what it asks for next (the gallery's refresh) is
        // part of the request the caller made, and the exit waits for it as well.
        ask(connection, "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", kInterface, "Version"), G_VARIANT_TYPE("(v)"),
            [hold = worker_.hold(), completion = std::move(completion)](GVariant* reply) {
                bool offers = false;
                if (reply != nullptr) {
                    GVariant* value = nullptr;
                    g_variant_get(reply, "(v)", &value);
                    offers = g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) &&
                             g_variant_get_uint32(value) >= kRecommendationsVersion;
                    g_variant_unref(value);
                }
                completion(offers);
            });
    });
}

}  // namespace widgetkit
