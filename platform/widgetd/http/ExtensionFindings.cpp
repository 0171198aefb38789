#include "platform/widgetd/http/ExtensionFindings.h"

#include <nlohmann/json.hpp>

namespace widgetd::http {

ExtensionFindings::~ExtensionFindings() {
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
}

void ExtensionFindings::refresh() {
    if (running_ || extension_.empty()) {
        return;
    }
    const char* arguments[] = {extension_.c_str(), "validate", "--json", nullptr};
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(
        arguments,
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE),
        &error);
    if (!process) {
        g_clear_error(&error);
        return;
    }
    running_ = true;
    g_subprocess_communicate_async(process, nullptr, cancellable_, &ExtensionFindings::onChecked,
                                   this);
}

void ExtensionFindings::onChecked(GObject* source, GAsyncResult* result, gpointer data) {
    auto* process = G_SUBPROCESS(source);
    GBytes* output = nullptr;
    GError* error = nullptr;
    const bool communicated =
        g_subprocess_communicate_finish(process, result, &output, nullptr, &error);
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (cancelled) {
        // The owner is gone.
        g_subprocess_force_exit(process);
    } else {
        auto* self = static_cast<ExtensionFindings*>(data);
        self->running_ = false;
        // A broken folder makes the check end in failure, with its answer all the same.
        if (communicated && output) {
            gsize size = 0;
            const auto* text = static_cast<const char*>(g_bytes_get_data(output, &size));
            self->last_ = findingsFromValidation(std::string_view(text ? text : "", size));
        }
    }
    if (output) {
        g_bytes_unref(output);
    }
    g_object_unref(process);
}

Findings findingsFromValidation(std::string_view json) {
    Findings findings;
    auto answer = nlohmann::json::parse(json, nullptr, false);
    if (!answer.is_object() || !answer.contains("slots") || !answer["slots"].is_array()) {
        return findings;
    }
    for (const auto& slot : answer["slots"]) {
        if (!slot.is_object() || !slot.contains("kind") || !slot["kind"].is_string() ||
            !slot.contains("findings") || !slot["findings"].is_array()) {
            continue;
        }
        auto& messages = findings[slot["kind"].get<std::string>()];
        for (const auto& finding : slot["findings"]) {
            if (!finding.is_object() || !finding.contains("message") ||
                !finding["message"].is_string()) {
                continue;
            }
            std::string line;
            if (finding.contains("severity") && finding["severity"].is_string()) {
                line = finding["severity"].get<std::string>() + ": ";
            }
            line += finding["message"].get<std::string>();
            if (finding.contains("file") && finding["file"].is_string()) {
                line += " (" + finding["file"].get<std::string>();
                if (finding.contains("pointer") && finding["pointer"].is_string() &&
                    !finding["pointer"].get<std::string>().empty()) {
                    line += " " + finding["pointer"].get<std::string>();
                }
                line += ")";
            }
            messages.push_back(std::move(line));
        }
    }
    return findings;
}

}  // namespace widgetd::http
