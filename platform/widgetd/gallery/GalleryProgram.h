#pragma once

namespace widgetd::gallery {

// `widgetd gallery`: the gallery window, one per session (a second start shows the first
// window). The exit status: 0, or 1 without a display.
int runGallery();

}  // namespace widgetd::gallery
