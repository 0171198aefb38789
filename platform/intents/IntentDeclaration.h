#pragma once

#include "platform/intents/LocalizedStringResource.h"

#include <string>
#include <string_view>
#include <vector>

namespace appintents {

// The kinds of value an intent parameter can take. Values arrive as text and are converted.
enum class ParameterType {
    string,  // any text, unchanged
};

// The name of `type` in the declarations resource.
std::string_view typeName(ParameterType type);

// One parameter as the system sees it, without running the program.
struct ParameterDeclaration {
    std::string name;  // the name the value is given under, e.g. on the command line
    LocalizedStringResource title;
    ParameterType type = ParameterType::string;
    bool required = true;  // the intent cannot be performed without it

    bool operator==(const ParameterDeclaration&) const = default;
};

// One intent as the system sees it, without running the program.
struct IntentDeclaration {
    std::string identifier;  // the intent type's name; performing asks for it by this name
    LocalizedStringResource title;
    bool isDiscoverable = true;   // offered to the user in shortcut and search surfaces
    bool openAppWhenRun = false;  // performing brings the application forward
    std::vector<ParameterDeclaration> parameters;

    bool operator==(const IntentDeclaration&) const = default;
};

}  // namespace appintents
