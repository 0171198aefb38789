/*
 * Turns a registry's declarations into a JSON document and writes it to disk. Small helpers build
 * the tree from the inside out, text into parameter into intent, and the ordered JSON type keeps
 * keys in the order written here, where the plain type would sort them.
 */
#include "platform/intents/DeclarationsResource.h"

#include "platform/foundation/AtomicWrite.h"

#include <nlohmann/json.hpp>

namespace appintents {
namespace {

nlohmann::ordered_json localized(const LocalizedStringResource& text) {
    return {{"key", text.key}, {"defaultValue", text.defaultValue}};
}

nlohmann::ordered_json parameterJSON(const ParameterDeclaration& parameter) {
    return {{"name", parameter.name},
            {"title", localized(parameter.title)},
            {"type", typeName(parameter.type)},
            {"required", parameter.required}};
}

nlohmann::ordered_json intentJSON(const IntentDeclaration& intent) {
    // An explicit array, so that an intent without parameters gives [] and not null.
    auto parameters = nlohmann::ordered_json::array();
    for (const ParameterDeclaration& parameter : intent.parameters) {
        parameters.push_back(parameterJSON(parameter));
    }
    return {{"identifier", intent.identifier},
            {"title", localized(intent.title)},
            {"isDiscoverable", intent.isDiscoverable},
            {"openAppWhenRun", intent.openAppWhenRun},
            {"parameters", std::move(parameters)}};
}

}  // namespace

std::string declarationsJSON(const IntentRegistry& registry) {
    auto intents = nlohmann::ordered_json::array();
    for (const IntentDeclaration& intent : registry.declarations()) {
        intents.push_back(intentJSON(intent));
    }
    nlohmann::ordered_json document = {{"formatVersion", 1}, {"intents", std::move(intents)}};
    // dump throws on text that is not valid UTF-8, so writeDeclarations then throws before any
    // writing begins instead of returning false.
    return document.dump(2) + "\n";
}

bool writeDeclarations(const IntentRegistry& registry, const std::filesystem::path& path) {
    return foundation::writeAtomically(path, declarationsJSON(registry));
}

}  // namespace appintents
