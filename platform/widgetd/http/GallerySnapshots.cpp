#include "platform/widgetd/http/GallerySnapshots.h"

namespace widgetd::http {
namespace {

constexpr int maxRunning = 2;

}  // namespace

struct GallerySnapshots::Drawing {
    GallerySnapshots* owner;
    std::string key;
    std::uint64_t generation;
};

GallerySnapshots::~GallerySnapshots() {
    // Drawings still on their way end with a cancellation and find their owner gone.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
}

void GallerySnapshots::snapshot(const std::string& kind, const std::string& family,
                                const std::string& appearance, Answer answer) {
    const std::string key = kind + "\n" + family + "\n" + appearance;
    if (auto found = drawn_.find(key); found != drawn_.end()) {
        answer(found->second);
        return;
    }
    auto& waiting = waiting_[key];
    waiting.push_back(std::move(answer));
    if (waiting.size() > 1) {
        return;  // one drawing answers everyone asking for it
    }
    queued_.push_back(key);
    startNext();
}

void GallerySnapshots::forget() {
    ++generation_;
    drawn_.clear();
}

void GallerySnapshots::startNext() {
    if (running_ >= maxRunning || queued_.empty()) {
        return;
    }
    const std::string next = queued_.front();
    queued_.erase(queued_.begin());
    // The key is kind, family and appearance on lines of their own.
    const auto first = next.find('\n');
    const auto second = next.find('\n', first + 1);
    const std::string kind = next.substr(0, first);
    const std::string family = next.substr(first + 1, second - first - 1);
    const std::string appearance = next.substr(second + 1);
    const char* arguments[] = {extension_.c_str(),
                               "render",
                               kind.c_str(),
                               "--family",
                               family.c_str(),
                               "--appearance",
                               appearance.c_str(),
                               "--preview",
                               "--scale",
                               "2",
                               "--format",
                               "png",
                               "-o",
                               "-",
                               nullptr};
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(
        arguments,
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE),
        &error);
    if (!process) {
        g_clear_error(&error);
        finish(next, std::nullopt, false);
        return;
    }
    ++running_;
    g_subprocess_communicate_async(process, nullptr, cancellable_, &GallerySnapshots::onDrawn,
                                   new Drawing{this, next, generation_});
}

void GallerySnapshots::onDrawn(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Drawing> drawing(static_cast<Drawing*>(data));
    auto* process = G_SUBPROCESS(source);
    GBytes* output = nullptr;
    GError* error = nullptr;
    const bool communicated =
        g_subprocess_communicate_finish(process, result, &output, nullptr, &error);
    const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    std::optional<std::string> png;
    if (communicated && output && g_subprocess_get_if_exited(process) &&
        g_subprocess_get_exit_status(process) == 0) {
        gsize size = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(output, &size));
        if (size > 8 && std::string_view(bytes, 8) == "\x89PNG\r\n\x1a\n") {
            png = std::string(bytes, size);
        }
    }
    if (output) {
        g_bytes_unref(output);
    }
    if (cancelled) {
        g_subprocess_force_exit(process);
    }
    g_object_unref(process);
    if (!cancelled) {
        --drawing->owner->running_;
        drawing->owner->finish(drawing->key, std::move(png),
                               drawing->generation == drawing->owner->generation_);
    }
}

void GallerySnapshots::finish(const std::string& key, std::optional<std::string> png, bool keep) {
    if (png && keep) {
        drawn_[key] = *png;
    }
    auto waiting = std::move(waiting_[key]);
    waiting_.erase(key);
    for (auto& answer : waiting) {
        answer(png);
    }
    if (!queued_.empty()) {
        startNext();
    }
}

}  // namespace widgetd::http
