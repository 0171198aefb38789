#include "control/TavrinelReload.h"

#include "platform/widgetcenter/WidgetCenter.h"

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <semaphore>

namespace TavrinelReload {

namespace {

// How long tavrinel_current_widgets waits for the host's answer.
constexpr std::chrono::duration<double> kAnswerWait{3.0};

// What the caller and the completion share. Both hold it, so whichever finishes last frees it:
// an answer that comes after the caller gave up writes into a box nobody reads any more.
struct AnswerBox {
    std::counting_semaphore<> answered{0};
    std::optional<std::vector<std::string>> kinds;  // written only by the completion
};

}  // namespace

void reloadWidgets(const char* kind) {
    auto& center = widgetkit::WidgetCenter::shared();
    if (kind == nullptr) {
        center.reloadAllTimelines();
        return;
    }
    gchar* text = g_utf8_make_valid(kind, -1);
    std::string decoded(text);
    g_free(text);
    center.reloadTimelines(std::move(decoded));
}

void refreshGallery() {
    widgetkit::WidgetCenter::shared().offersConfigurationRecommendations([](bool offers) {
        // Runs on the client's thread once the host has told its version: the invalidation must
        // reach the host before the reload that reads the gallery again.
        auto& center = widgetkit::WidgetCenter::shared();
        if (offers)
            center.invalidateConfigurationRecommendations();
        center.reloadAllTimelines();
    });
}

std::string kindList(const std::vector<std::string>& kinds) {
    std::string list;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0)
            list += ',';
        list += kinds[i];
    }
    return list;
}

char* currentWidgets() {
    auto box = std::make_shared<AnswerBox>();
    widgetkit::WidgetCenter::shared().getCurrentConfigurations(
        [box](std::optional<std::vector<widgetkit::WidgetInfo>> widgets) {
            if (widgets) {
                try {
                    std::vector<std::string> kinds;
                    kinds.reserve(widgets->size());
                    for (auto& widget : *widgets)
                        kinds.push_back(std::move(widget.kind));
                    box->kinds = std::move(kinds);
                } catch (...) {
                    // Out of memory: the caller sees a failed request.
                }
            }
            box->answered.release();
        });
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(kAnswerWait);
    if (!box->answered.try_acquire_until(deadline))
        return nullptr;
    if (!box->kinds)
        return nullptr;
    return strdup(kindList(*box->kinds).c_str());
}

}  // namespace TavrinelReload
