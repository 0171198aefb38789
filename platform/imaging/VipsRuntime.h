#pragma once

#include <vips/vips.h>

namespace imaging {

// The libvips entry points the thumbnailer calls, resolved from the library once it is opened.
//
// libvips and the hundred libraries it pulls in are not linked into the program: mapping them
// costs tens of milliseconds at every process start, and most renders draw no image. They are
// opened with dlopen the first time a thumbnail is decoded, and the calls go through these
// pointers. Each member has exactly the type of the function it stands for.
struct VipsRuntime {
    decltype(&::vips_source_custom_new) sourceCustomNew;
    decltype(&::g_signal_connect_data) signalConnectData;
    decltype(&::vips_image_new_from_source) imageNewFromSource;
    decltype(&::vips_image_get_typeof) imageGetTypeof;
    decltype(&::vips_thumbnail_source) thumbnailSource;
    decltype(&::vips_colourspace) colourspace;
    decltype(&::vips_extract_band) extractBand;
    decltype(&::vips_cast) cast;
    decltype(&::vips_image_new_from_memory) imageNewFromMemory;
    decltype(&::vips_image_write) imageWrite;
    decltype(&::vips_error_clear) errorClear;
    decltype(&::g_object_unref) objectUnref;
};

// Opens and starts libvips the first time it is called, from whichever thread gets there
// first; the other callers wait for that start and share its outcome. Afterwards libvips keeps
// quiet (nothing reaches stderr), caches no operations (a replaced file is read afresh), and
// runs only trusted loaders. Null when libvips cannot be opened or started; a failed start is
// not retried.
const VipsRuntime* vipsRuntime();

}  // namespace imaging
