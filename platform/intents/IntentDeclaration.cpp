/*
 * Gives parameter types their JSON names; a value outside the enumeration gives "unknown".
 */
#include "platform/intents/IntentDeclaration.h"

namespace appintents {

std::string_view typeName(ParameterType type) {
    switch (type) {
        case ParameterType::string:
            return "string";
    }
    return "unknown";
}

}  // namespace appintents
