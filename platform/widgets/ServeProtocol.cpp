/*
 * Translates between the lines of a serve conversation and the structures the rest of the kit
 * works with. On the way in, parseServeRequest rewrites the JSON object as command-line words, has
 * parseBundleRequest check them, and then adds the members that have no place among those words.
 * On the way out, answerHeader and errorHeader each build one line of JSON; a picture's bytes are
 * only counted here and are written by the caller.
 */
#include "platform/widgets/ServeProtocol.h"

#include <vector>

namespace widgetkit {
namespace {

using foundation::CommandError;
using Json = nlohmann::ordered_json;

// Null means absent. A member whose value is JSON null is still found, so the type checks of the
// callers refuse it.
const Json* member(const Json& object, const char* name) {
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// The member must be present: the pointer is not checked, so callers ask member() first.
std::string textMember(const Json& object, const char* name) {
    const Json* value = member(object, name);
    if (!value->is_string()) {
        throw CommandError::usage(std::string(name) + " deve ser um texto");
    }
    return value->get<std::string>();
}

// The request as the one-shot command line would say it, so that both are checked alike.
std::vector<std::string> argumentsOf(const Json& request) {
    // For example, command "render", kind "clock" and family "small" become `render clock --family
    // small --format png -o -`.
    if (!member(request, "command")) {
        throw CommandError::usage("falta command");
    }
    std::vector<std::string> arguments{textMember(request, "command")};
    if (member(request, "kind")) {
        arguments.push_back(textMember(request, "kind"));
    }
    if (member(request, "family")) {
        arguments.insert(arguments.end(), {"--family", textMember(request, "family")});
    }
    if (const Json* preview = member(request, "preview")) {
        if (!preview->is_boolean()) {
            throw CommandError::usage("preview deve ser true ou false");
        }
        if (preview->get<bool>()) {
            arguments.emplace_back("--preview");
        }
    }
    // For the other commands, appearance, scale and format are not even looked at.
    if (arguments[0] != "render") {
        return arguments;
    }
    if (member(request, "appearance")) {
        arguments.insert(arguments.end(), {"--appearance", textMember(request, "appearance")});
    }
    if (const Json* scale = member(request, "scale")) {
        // Only the type is checked here: 2.0 is refused as no integer, while 7 passes as "7" and
        // is refused by parseRenderOption.
        if (!scale->is_number_integer()) {
            throw CommandError::usage("scale deve ser 1, 2 ou 3");
        }
        arguments.insert(arguments.end(), {"--scale", std::to_string(scale->get<long long>())});
    }
    std::string format = member(request, "format") ? textMember(request, "format") : "png";
    arguments.insert(arguments.end(), {"--format", format, "-o", "-"});
    return arguments;
}

// Without indentation the JSON stays on one line, as newlines inside strings are escaped. Invalid
// UTF-8 is replaced instead of throwing, which matters for errorHeader: serveRequests calls it
// inside its catch block, where another exception would end the loop.
std::string headerLine(const Json& header) {
    return header.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace

BundleRequest parseServeRequest(std::string_view line, const BundleNames& names) {
    Json request = Json::parse(line, nullptr, false);
    // Parsing is told not to throw; malformed text yields a discarded value, which is no object
    // either and gets the same error.
    if (!request.is_object()) {
        throw CommandError::usage("o pedido não é um objeto JSON");
    }
    BundleRequest parsed = parseBundleRequest(argumentsOf(request), names);
    if (const Json* entry = member(request, "entry")) {
        if (parsed.command != "render" || !entry->is_object()) {
            throw CommandError::usage("entry só vale para render, como objeto");
        }
        // parseBundleRequest compares preview with entryFile only, so an entry given as text needs
        // its own check.
        if (parsed.context.isPreview) {
            throw CommandError::usage("entry e preview não combinam");
        }
        parsed.entryText = entry->dump();
    }
    if (const Json* unless = member(request, "unless")) {
        if (parsed.command != "render" || !unless->is_string()) {
            throw CommandError::usage("unless só vale para render, como texto");
        }
        parsed.render.unlessFingerprint = unless->get<std::string>();
    }
    return parsed;
}

Json linkMapJSON(const LinkMap& map) {
    Json links = Json::array();
    for (const auto& link : map.links) {
        Json entry{{"frame", {link.frame.x, link.frame.y, link.frame.width, link.frame.height}},
                   {"url", link.url}};
        if (!link.title.empty()) {
            entry["title"] = link.title;
        }
        links.push_back(std::move(entry));
    }
    return Json{{"size", {map.canvas.width, map.canvas.height}},
                {"widgetURL", map.widgetURL ? Json(*map.widgetURL) : Json(nullptr)},
                {"links", std::move(links)}};
}

std::string answerHeader(const BundleAnswer& answer) {
    if (!answer.picture) {
        // Strict: an entry that cannot be written as JSON is a failed request, not a mangled one.
        return Json{{"ok", true}, {"result", answer.json}}.dump(-1, ' ', false,
                                                                Json::error_handler_t::strict) +
               '\n';
    }
    Json header{{"ok", true}, {"links", linkMapJSON(answer.picture->links)}};
    if (!answer.picture->fingerprint.empty()) {
        header["fingerprint"] = answer.picture->fingerprint;
    }
    if (answer.picture->unchanged) {
        header["unchanged"] = true;
    }
    // Must equal what serveRequests sends after the line, or the host would take picture bytes for
    // the next header.
    header["bytes"] = answer.picture->bytes.size();
    return headerLine(header);
}

std::string errorHeader(std::string_view message) {
    return headerLine(Json{{"ok", false}, {"error", message}});
}

}  // namespace widgetkit
