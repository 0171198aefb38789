#pragma once

#include "validation/Findings.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tavrinel::validation {

// The report for tools, a stable form (README, "Validating a plugin's files"):
//   {"format": 1, "broken": B, "counts": {"error": N, "warning": N, "info": N},
//    "findings": [FINDING...],
//    "slots": [{"slot": N, "kind": K, "plugin": ID or null, "findings": [FINDING...]}...]}
// with FINDING = {"severity": "error"|"warning"|"info", "file": F, "pointer": P, "message": M}
// and "line" and "column" added when the place of a syntax error is known. New members may be
// added; none of these changes meaning without a new "format".
nlohmann::ordered_json reportJSON(const Report& report);

// The report for people, in Brazilian Portuguese, one finding a line under its slot.
std::string reportText(const Report& report);

}  // namespace tavrinel::validation
