/*
 * Runs the extension's own check as a separate program and turns its JSON answer into lines of
 * text grouped by widget kind. `refresh` starts the check and returns at once; when the program
 * ends, its callback parses the output and replaces what `last` gives out. Until then readers keep
 * seeing the previous answer, which is empty before the first check has ended.
 */
#include "platform/widgetd/http/ExtensionFindings.h"

#include "platform/widgetd/http/ProgramOutput.h"

#include <nlohmann/json.hpp>

namespace widgetd::http {

ExtensionFindings::~ExtensionFindings() {
    // Cancels a check still under way before giving up this object's reference to the cancellable.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
}

void ExtensionFindings::refresh() {
    // One check at a time: a call made while one runs is dropped, not queued, so a later call has
    // to pick up what changed meanwhile. With no extension there is nothing to run.
    if (running_ || extension_.empty()) {
        return;
    }
    // Set before the program starts, so that the callback's reset to false is the last word
    // however soon it comes.
    running_ = true;
    collectOutput({extension_, "validate", "--json"}, cancellable_, [this](ProgramOutput ended) {
        running_ = false;
        // A broken folder makes the check end in failure, with its answer all the same.
        if (ended.output) {
            // Replaces the whole answer, so kinds that no longer have findings lose their old
            // ones. Output that is not the expected JSON empties it too, while no output at all
            // leaves the previous answer standing.
            last_ = findingsFromValidation(*ended.output);
        }
    });
}

Findings findingsFromValidation(std::string_view json) {
    Findings findings;
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so fails the next test.
    auto answer = nlohmann::json::parse(json, nullptr, false);
    if (!answer.is_object() || !answer.contains("slots") || !answer["slots"].is_array()) {
        return findings;
    }
    for (const auto& slot : answer["slots"]) {
        if (!slot.is_object() || !slot.contains("kind") || !slot["kind"].is_string() ||
            !slot.contains("findings") || !slot["findings"].is_array()) {
            continue;
        }
        // Slots that name the same kind add to one list.
        auto& messages = findings[slot["kind"].get<std::string>()];
        for (const auto& finding : slot["findings"]) {
            if (!finding.is_object() || !finding.contains("message") ||
                !finding["message"].is_string()) {
                continue;
            }
            std::string line;
            if (finding.contains("severity") && finding["severity"].is_string()) {
                // The check's JSON names severities in English; the page speaks Portuguese.
                const std::string severity = finding["severity"].get<std::string>();
                // A severity outside these three is shown as it came.
                line = (severity == "error"     ? std::string("erro")
                        : severity == "warning" ? std::string("aviso")
                        : severity == "info"    ? std::string("nota")
                                                : severity) +
                       ": ";
            }
            line += finding["message"].get<std::string>();
            // A warning "m" in file "a.json" at pointer "/x" becomes "aviso: m (a.json /x)"; with
            // an empty pointer it ends in "(a.json)". A pointer without a file is left out.
            if (finding.contains("file") && finding["file"].is_string()) {
                line += " (" + finding["file"].get<std::string>();
                if (finding.contains("pointer") && finding["pointer"].is_string() &&
                    !finding["pointer"].get<std::string>().empty()) {
                    line += " " + finding["pointer"].get<std::string>();
                }
                line += ")";
            }
            messages.push_back(std::move(line));
        }
    }
    return findings;
}

}  // namespace widgetd::http
