#pragma once

#include "platform/ui/geometry/Geometry.h"
#include "platform/widgets/WidgetFamily.h"

namespace widgetkit {

// What the system tells a widget's view about where it is drawn.
struct EnvironmentValues {
    WidgetFamily widgetFamily = WidgetFamily::systemMedium;
};

// The size of a widget on the desktop, in points.
ui::Size displaySize(WidgetFamily family);

}  // namespace widgetkit
