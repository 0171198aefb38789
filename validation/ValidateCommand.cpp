/*
 * Parses the arguments, runs validate(), writes the report to `out` as JSON or text, and turns
 * report.broken() into the exit status.
 */
#include "validation/ValidateCommand.h"

#include "platform/foundation/CommandError.h"
#include "validation/ReportOutput.h"
#include "validation/Validate.h"

#include <ostream>

namespace tavrinel::validation {

int validateCommand(std::span<const std::string> arguments, std::ostream& out) {
    bool asJSON = false;
    // All arguments are checked before any work, so a bad one leaves `out` untouched.
    for (const auto& argument : arguments) {
        if (argument == "--json") {
            asJSON = true;
        } else {
            throw foundation::CommandError::usage("opção desconhecida: " + argument +
                                                  " (uso: validate [--json])");
        }
    }
    Report report = validate();
    if (asJSON) {
        // Messages can carry paths and ids; `replace` writes U+FFFD for invalid UTF-8, where the
        // default handler would throw.
        out << reportJSON(report).dump(2, ' ', false,
                                       nlohmann::ordered_json::error_handler_t::replace)
            << '\n';
    } else {
        out << reportText(report);
    }
    out.flush();
    return report.broken() ? 1 : 0;
}

}  // namespace tavrinel::validation
