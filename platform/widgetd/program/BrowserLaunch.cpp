/*
 * Launches the default handler of a link's scheme and watches it briefly on a main loop of its
 * own. started records the process id during the launch; then ended, which stores the wait status,
 * and graceOver, which stores nothing, compete to quit the loop. A status still empty afterwards
 * means the program outlived the wait, and only a stored failing status is reported.
 */
#include "platform/widgetd/program/BrowserLaunch.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/wait.h>

namespace widgetd {
namespace {

struct Launch {
    GPid pid = 0;
    GMainLoop* loop = nullptr;
    std::optional<int> status;  // the wait status, once the program ended
};

void started(GDesktopAppInfo*, GPid pid, gpointer launch) {
    static_cast<Launch*>(launch)->pid = pid;
}

void ended(GPid pid, gint status, gpointer data) {
    auto* launch = static_cast<Launch*>(data);
    launch->status = status;
    g_spawn_close_pid(pid);
    g_main_loop_quit(launch->loop);
}

gboolean graceOver(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

// The text before the first colon, or the whole text when there is none.
std::string scheme(const std::string& url) {
    return url.substr(0, url.find(':'));
}

}  // namespace

std::optional<std::string> openInBrowser(const std::string& url, std::chrono::milliseconds grace) {
    GAppInfo* browser = g_app_info_get_default_for_uri_scheme(scheme(url).c_str());
    if (!browser) {
        return "nenhum navegador está configurado para links " + scheme(url) + "://";
    }
    const std::string name = g_app_info_get_name(browser);
    if (!G_IS_DESKTOP_APP_INFO(browser)) {
        // Not a desktop file: nothing to watch, only to start.
        GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
        GError* error = nullptr;
        const bool launched = g_app_info_launch_uris(browser, &uris, nullptr, &error);
        std::optional<std::string> failure;
        if (!launched) {
            failure = "não consegui abrir " + name + ": " + error->message;
            g_clear_error(&error);
        }
        g_object_unref(browser);
        return failure;
    }
    // A separate context, so that waiting below runs only the two sources attached to it and not
    // the handlers of the default context.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    Launch launch{.loop = g_main_loop_new(context, FALSE)};
    GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD the child watch below could not collect the exit status.
    const bool launched = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(browser), &uris, nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
        &started, &launch, &error);
    std::optional<std::string> failure;
    if (!launched) {
        failure = "não consegui iniciar " + name + ": " + error->message;
        g_clear_error(&error);
    } else if (launch.pid > 0) {
        // When a launch succeeds but reports no process, pid stays 0, the wait is skipped and the
        // browser counts as started.
        GSource* watch = g_child_watch_source_new(launch.pid);
        g_source_set_callback(watch, G_SOURCE_FUNC(ended), &launch, nullptr);
        g_source_attach(watch, context);
        GSource* timer = g_timeout_source_new(static_cast<guint>(grace.count()));
        g_source_set_callback(timer, &graceOver, launch.loop, nullptr);
        g_source_attach(timer, context);
        g_main_loop_run(launch.loop);
        // One of the sources may have fired already; the references held here keep both valid, so
        // destroying them is harmless.
        g_source_destroy(timer);
        g_source_unref(timer);
        g_source_destroy(watch);
        g_source_unref(watch);
        // An exit with code 3 arrives as wait status 768 and is shown as 3; an end by signal 9 has
        // no exit code, so the raw 9 is shown.
        if (launch.status && !g_spawn_check_wait_status(*launch.status, nullptr)) {
            failure = name + " terminou sem abrir a página (estado " +
                      std::to_string(WIFEXITED(*launch.status) ? WEXITSTATUS(*launch.status)
                                                               : *launch.status) +
                      ")";
        }
    }
    g_main_loop_unref(launch.loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    g_object_unref(browser);
    return failure;
}

}  // namespace widgetd
