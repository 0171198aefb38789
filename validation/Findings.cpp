/*
 * Gives severities their output words and decides whether a report is broken, which takes a single
 * error, either among the container's findings or in a slot.
 */
#include "validation/Findings.h"

#include <algorithm>

namespace tavrinel::validation {

std::string_view name(Severity severity) {
    switch (severity) {
        case Severity::error:
            return "error";
        case Severity::warning:
            return "warning";
        case Severity::info:
            return "info";
    }
    // Reached only by a value outside the enum.
    return "error";
}

bool Report::broken() const {
    auto isError = [](const Finding& finding) { return finding.severity == Severity::error; };
    return std::ranges::any_of(findings, isError) ||
           std::ranges::any_of(slots, [&](const SlotReport& slot) {
               return std::ranges::any_of(slot.findings, isError);
           });
}

}  // namespace tavrinel::validation
