#pragma once

#include "platform/widgets/BundleMain.h"
#include "platform/widgets/ServeProtocol.h"

#include <cstdio>

namespace widgetkit {

// Answers requests from `in` on `out` until `in` ends (see ServeProtocol.h), one at a time and
// in order. A request that fails is answered with an error and the loop goes on; fonts and
// libraries loaded for one request serve the next, while the bundle's body is asked afresh
// every time. Returns 0 at the end of the input, 1 when `out` can no longer be written.
// Errors are answered in the words a command line would print (foundation::asCommandError),
// quoting at most a short excerpt of what they refuse.
//
// A request line longer than `maxLineBytes` (its newline not counted) is read to its end without
// being kept, and answered with an error: the host never sends one that long, and whoever does
// must not make the extension hold it.
int serveRequests(const WidgetBundleBody& body, const BundleNames& names, std::FILE* in,
                  std::FILE* out, std::size_t maxLineBytes = kMaxServeLineBytes);

// Has the allocator keep blocks as large as a picture's buffers in the heap between requests,
// as serveRequests does first: mapped afresh for each request, their zeroed pages cost more
// than half of a render.
void keepLargeBlocksBetweenRequests();

}  // namespace widgetkit
