/*
 * Renders one Report in two forms: reportJSON builds an ordered JSON object, reportText builds
 * indented lines grouped by slot. Both take their totals from `counts`, which covers the
 * container's findings and the slots' alike, so the two forms agree. Neither sorts or filters:
 * findings come out in the order the checks added them.
 */
#include "validation/ReportOutput.h"

#include <array>

namespace tavrinel::validation {
namespace {

using Json = nlohmann::ordered_json;

Json findingJSON(const Finding& finding) {
    Json json{{"severity", name(finding.severity)},
              {"file", finding.file},
              {"pointer", finding.pointer},
              {"message", finding.message}};
    // Written only as a pair: when one of the two is unknown, neither key appears.
    if (finding.line && finding.column) {
        json["line"] = *finding.line;
        json["column"] = *finding.column;
    }
    return json;
}

Json findingsJSON(const std::vector<Finding>& findings) {
    // Starting from an explicit array makes an empty list print as [] and not as null.
    Json list = Json::array();
    for (const auto& finding : findings) {
        list.push_back(findingJSON(finding));
    }
    return list;
}

// The enum's own values are the indexes, so error, warning and info must stay 0, 1 and 2:
// reordering Severity would swap the totals in both outputs.
std::array<std::size_t, 3> counts(const Report& report) {
    std::array<std::size_t, 3> counted{};
    auto add = [&](const std::vector<Finding>& findings) {
        for (const auto& finding : findings) {
            ++counted[static_cast<std::size_t>(finding.severity)];
        }
    };
    add(report.findings);
    for (const auto& slot : report.slots) {
        add(slot.findings);
    }
    return counted;
}

// Each label is five characters wide, padded where the word is shorter, so that what follows lines
// up in a column.
std::string_view label(Severity severity) {
    switch (severity) {
        case Severity::error:
            return "erro ";
        case Severity::warning:
            return "aviso";
        case Severity::info:
            return "nota ";
    }
    return "erro ";
}

// "widgets/clima.json:3:14" for a syntax error, "widgets/index.json /plugins/2/slot" for a
// member.
std::string place(const Finding& finding) {
    std::string text = finding.file;
    if (finding.line && finding.column) {
        text += ":" + std::to_string(*finding.line) + ":" + std::to_string(*finding.column);
    }
    if (!finding.pointer.empty()) {
        text += " " + finding.pointer;
    }
    return text;
}

void appendFindings(const std::vector<Finding>& findings, std::string& text) {
    for (const auto& finding : findings) {
        text += "  ";
        text += label(finding.severity);
        text += "  ";
        const std::string where = place(finding);
        // A finding without file or pointer, such as the one for a missing group folder, prints
        // its message alone, with no stray colon.
        if (!where.empty()) {
            text += where + ": ";
        }
        text += finding.message + "\n";
    }
}

// Zero takes the plural: "0 erros", "1 erro", "2 erros".
std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

Json reportJSON(const Report& report) {
    auto counted = counts(report);
    Json slots = Json::array();
    for (const auto& slot : report.slots) {
        slots.push_back(Json{{"slot", slot.slot},
                             {"kind", slot.kind},
                             {"plugin", slot.plugin ? Json(*slot.plugin) : Json(nullptr)},
                             {"findings", findingsJSON(slot.findings)}});
    }
    return Json{{"format", 1},
                {"broken", report.broken()},
                {"counts", {{"error", counted[0]}, {"warning", counted[1]}, {"info", counted[2]}}},
                {"findings", findingsJSON(report.findings)},
                {"slots", std::move(slots)}};
}

std::string reportText(const Report& report) {
    std::string text;
    if (!report.findings.empty()) {
        text += "Grupo e índice\n";
        appendFindings(report.findings, text);
    }
    for (const auto& slot : report.slots) {
        text += "Slot " + std::to_string(slot.slot) + " (" + slot.kind + ")";
        if (slot.plugin) {
            text += ": " + *slot.plugin;
        }
        text += "\n";
        // Even a single info finding takes the place of "ok".
        if (slot.findings.empty()) {
            text += "  ok\n";
        }
        appendFindings(slot.findings, text);
    }
    auto counted = counts(report);
    text += plural(counted[0], "erro", "erros") + ", " + plural(counted[1], "aviso", "avisos") +
            ", " + plural(counted[2], "nota", "notas") + ".\n";
    return text;
}

}  // namespace tavrinel::validation
