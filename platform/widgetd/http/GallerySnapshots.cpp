/*
 * Draws gallery previews by running the extension's `render` command and keeps the resulting PNGs
 * in memory. A request is answered at once from `drawn_`, or joins the callbacks in `waiting_`
 * under its key; the first one for a key also puts that key in `queued_`. `startNext` takes keys
 * from the queue while fewer than `maxRunning` programs run, and each program that ends goes
 * through `finish`, which answers the waiting callbacks and starts the next drawing. `forget`
 * empties the kept pictures and moves the generation on, so that drawings begun earlier are not
 * kept.
 */
#include "platform/widgetd/http/GallerySnapshots.h"

#include "platform/widgetd/http/ProgramOutput.h"

#include <algorithm>

namespace widgetd::http {
namespace {

constexpr int maxRunning = 2;

}  // namespace

GallerySnapshots::~GallerySnapshots() {
    // Drawings still on their way end with a cancellation and find their owner gone.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
}

void GallerySnapshots::snapshot(const std::string& kind, const std::string& family,
                                const std::string& appearance, int scale, Answer answer) {
    // The key serves both as cache index and as the record of what to draw, since `startNext`
    // takes it apart again; kind, family and appearance must therefore hold no newline. The scale
    // is clamped first, so a request for 7 shares the picture drawn for 3.
    const std::string key =
        kind + "\n" + family + "\n" + appearance + "\n" + std::to_string(std::clamp(scale, 1, 3));
    // A kept picture is answered before this call returns, so callers must be ready for their
    // callback to run inside it.
    if (auto found = drawn_.find(key); found != drawn_.end()) {
        answer(found->second);
        return;
    }
    // The key's entry exists from the first request until `finish` removes it, which is how later
    // requests know that a drawing is already queued or running.
    auto& waiting = waiting_[key];
    waiting.push_back(std::move(answer));
    if (waiting.size() > 1) {
        return;  // one drawing answers everyone asking for it
    }
    queued_.push_back(key);
    startNext();
}

void GallerySnapshots::forget() {
    // Queued and running drawings are left alone. One that is still queued starts under the new
    // generation and will be kept.
    ++generation_;
    drawn_.clear();
}

void GallerySnapshots::startNext() {
    // Starts one drawing at most. That is enough to keep the programs busy, because it is called
    // for each newly queued key and again whenever a drawing ends with keys still queued.
    if (running_ >= maxRunning || queued_.empty()) {
        return;
    }
    const std::string next = queued_.front();
    queued_.erase(queued_.begin());
    // The key is kind, family, appearance and scale on lines of their own.
    const auto first = next.find('\n');
    // For "clock\nsmall\ndark\n2" the newlines are at 5, 11 and 16, which gives "clock", then 5
    // characters from 6, 4 characters from 12, and "2" from 17.
    const auto second = next.find('\n', first + 1);
    const auto third = next.find('\n', second + 1);
    const std::string kind = next.substr(0, first);
    const std::string family = next.substr(first + 1, second - first - 1);
    const std::string appearance = next.substr(second + 1, third - second - 1);
    const std::string scale = next.substr(third + 1);
    // Counted before the program starts, to pair with the decrement that opens its callback.
    ++running_;
    collectOutput({extension_, "render", kind, "--family", family, "--appearance", appearance,
                   "--preview", "--scale", scale, "--format", "png", "-o", "-"},
                  cancellable_, [this, next, generation = generation_](ProgramOutput ended) {
                      --running_;
                      std::optional<std::string> png;
                      // Success alone is not enough: the output must begin with the eight-byte PNG
                      // signature and have something after it. Anything else reaches the callers
                      // as no picture.
                      if (ended.succeeded && ended.output && ended.output->size() > 8 &&
                          ended.output->starts_with("\x89PNG\r\n\x1a\n")) {
                          png = std::move(ended.output);
                      }
                      // Compares the generation at the start with the one now: a drawing begun at
                      // 4 and ended after `forget` made it 5 is handed to those waiting but not
                      // kept.
                      finish(next, std::move(png), generation == generation_);
                  });
}

void GallerySnapshots::finish(const std::string& key, std::optional<std::string> png, bool keep) {
    // A failure is not remembered, so the next request for the key draws again.
    if (png && keep) {
        drawn_[key] = *png;
    }
    // The callbacks are moved out and the entry erased before any of them runs, so one that asks
    // for the same key again opens a new entry instead of changing the list being walked.
    auto waiting = std::move(waiting_[key]);
    waiting_.erase(key);
    for (auto& answer : waiting) {
        answer(png);
    }
    // The ended drawing has freed a place. `startNext` checks the limit again, since a callback
    // above may have filled that place by asking for another picture.
    if (!queued_.empty()) {
        startNext();
    }
}

}  // namespace widgetd::http
