/*
 * Runs a program through GSubprocess and reduces its end to one ProgramOutput. collectOutput moves
 * the caller's callback to the heap and passes it to onEnded, which takes it back and frees it on
 * every path. The process reference is likewise held from the start until onEnded drops it.
 */
#include "platform/widgetd/http/ProgramOutput.h"

#include <memory>

namespace widgetd::http {
namespace {

using Done = std::function<void(ProgramOutput)>;

void onEnded(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Done> done(static_cast<Done*>(data));
    auto* process = G_SUBPROCESS(source);
    GBytes* bytes = nullptr;
    GError* error = nullptr;
    const bool communicated =
        g_subprocess_communicate_finish(process, result, &bytes, nullptr, &error);
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    ProgramOutput ended;
    if (communicated && bytes) {
        gsize size = 0;
        const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        ended.output = std::string(text ? text : "", size);
    }
    // The exit status may be read only after a normal exit; a program ended by a signal stops at
    // the middle test and counts as failed.
    ended.succeeded = communicated && g_subprocess_get_if_exited(process) &&
                      g_subprocess_get_exit_status(process) == 0;
    if (bytes) {
        g_bytes_unref(bytes);
    }
    // Cancelling ends only the wait for the output, not the program itself, so it is killed here.
    if (cancelled) {
        g_subprocess_force_exit(process);
    }
    g_object_unref(process);
    if (!cancelled) {
        (*done)(std::move(ended));
    }
}

}  // namespace

void collectOutput(const std::vector<std::string>& arguments, GCancellable* cancellable,
                   std::function<void(ProgramOutput)> done) {
    std::vector<const char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(
        argv.data(),
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE),
        &error);
    if (!process) {
        g_clear_error(&error);
        // On this path `done` runs before collectOutput returns.
        done(ProgramOutput{});
        return;
    }
    g_subprocess_communicate_async(process, nullptr, cancellable, &onEnded,
                                   new Done(std::move(done)));
}

}  // namespace widgetd::http
