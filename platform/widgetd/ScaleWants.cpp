/*
 * Keeps a set of (wanter, widget id, scale) triples and derives from it the scales a widget is to
 * be drawn at, with an empty id standing for every widget.
 */
#include "platform/widgetd/ScaleWants.h"

namespace widgetd {

void ScaleWants::add(const std::string& wanter, const std::string& id, int scale) {
    wants_.emplace(wanter, id, scale);
}

void ScaleWants::drop(const std::string& wanter, const std::string& id) {
    std::erase_if(wants_, [&](const auto& want) {
        return std::get<0>(want) == wanter && std::get<1>(want) == id;
    });
}

void ScaleWants::dropWanter(const std::string& wanter) {
    std::erase_if(wants_, [&](const auto& want) { return std::get<0>(want) == wanter; });
}

void ScaleWants::forgetWidget(const std::string& id) {
    if (!id.empty()) {
        std::erase_if(wants_, [&](const auto& want) { return std::get<1>(want) == id; });
    }
}

std::set<int> ScaleWants::scalesFor(const std::string& id) const {
    std::set<int> scales;
    // Two wanters of one scale yield it once here, yet dropping one leaves the other's triple
    // standing.
    for (const auto& [wanter, wanted, scale] : wants_) {
        if (wanted.empty() || wanted == id) {
            scales.insert(scale);
        }
    }
    return scales;
}

}  // namespace widgetd
