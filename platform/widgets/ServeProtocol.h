#pragma once

#include "platform/widgets/BundleMain.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace widgetkit {

// The extension's side of a long-lived conversation with the host, one request at a time.
//
// A request is one line holding a JSON object: "command" (configurations, timeline, snapshot,
// placeholder, render), "kind", and as the command allows "family" (small, medium, large),
// "preview" (true/false), and for render "appearance" (light, dark), "scale" (1, 2, 3),
// "format" (png, svg, tree; png when absent), "entry" (an entry as a timeline gave it; the
// provider's current one when absent) and "unless" (the fingerprint of a PNG the host has).
//
// An answer is one line holding a JSON object, {"ok": true, "result": ...} or
// {"ok": false, "error": "..."}; a render answers {"ok": true, "links": ..., "bytes": N} and
// the N bytes of the picture follow the line. A PNG's answer also holds its "fingerprint",
// equal for equal pixels and links; when that is the request's "unless", the answer says
// "unchanged": true and no bytes follow (nothing was encoded). The link map reads {"size": [w, h],
// "widgetURL": text or null, "links": [{"frame": [x, y, w, h], "url": ..., "title": ...}, ...]},
// frames in points, later links above earlier ones; a link without words has no title.

// Throws foundation::CommandError (usage) for a line that is no valid request.
BundleRequest parseServeRequest(std::string_view line, const BundleNames& names);

nlohmann::ordered_json linkMapJSON(const LinkMap& links);

// The answer's header line, newline included, and the bytes that follow it.
std::string answerHeader(const BundleAnswer& answer);
std::string errorHeader(std::string_view message);

}  // namespace widgetkit
