#pragma once

#include "platform/widgets/BundleRequest.h"
#include "platform/widgets/WidgetConfiguration.h"

#include <vector>

namespace tavrinel {

// The extension's widgets: one per slot, in slot order. One evaluation of the body answers one
// request: it reads the index once for all eight widgets and keeps it no longer than they live.
struct TavrinelWidgetBundle {
    std::vector<widgetkit::WidgetConfiguration> body() const;

    // How the extension's command line names itself, and the widget kind its hints show.
    static widgetkit::BundleNames names();
};

}  // namespace tavrinel
