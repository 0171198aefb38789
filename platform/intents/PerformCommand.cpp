#include "platform/intents/PerformCommand.h"

#include <string>
#include <string_view>
#include <vector>

namespace appintents {
namespace {

constexpr std::string_view genericUsage = "perform <intent> [--<parameter> <value>]...";

// A word of the command line made safe to echo on one line of a terminal.
std::string quoted(std::string_view word) {
    std::string text = "\"";
    for (char c : word) {
        auto byte = static_cast<unsigned char>(c);
        text.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
    return text + "\"";
}

std::string usage(const IntentDeclaration& intent) {
    std::string text = "perform " + intent.identifier;
    for (const ParameterDeclaration& parameter : intent.parameters) {
        std::string option =
            "--" + parameter.name + " <" + std::string(typeName(parameter.type)) + ">";
        text += parameter.required ? " " + option : " [" + option + "]";
    }
    return text;
}

int fail(std::ostream& errors, const std::string& message, std::string_view usageText) {
    errors << "perform: " << message << "; usage: " << usageText << '\n';
    return performUsageError;
}

std::string knownIntents(const IntentRegistry& registry) {
    std::string names;
    for (const IntentDeclaration& intent : registry.declarations()) {
        names += names.empty() ? intent.identifier : ", " + intent.identifier;
    }
    return names.empty() ? "none" : names;
}

}  // namespace

int performCommand(const IntentRegistry& registry, int argc, const char* const* argv,
                   std::ostream& errors) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr) {
        return fail(errors, "no intent named", genericUsage);
    }
    std::string_view identifier = argv[0];
    const IntentDeclaration* intent = registry.declaration(identifier);
    if (intent == nullptr) {
        return fail(
            errors,
            "unknown intent " + quoted(identifier) + " (known: " + knownIntents(registry) + ")",
            genericUsage);
    }
    std::string intentUsage = usage(*intent);

    std::vector<ParameterValue> values;
    for (int index = 1; index < argc; ++index) {
        std::string_view word = argv[index];
        if (word.size() <= 2 || !word.starts_with("--")) {
            return fail(errors, "unexpected argument " + quoted(word), intentUsage);
        }
        if (index + 1 == argc) {
            return fail(errors, quoted(word) + " needs a value", intentUsage);
        }
        values.push_back(ParameterValue{std::string(word.substr(2)), argv[++index]});
    }

    PerformOutcome outcome = registry.perform(identifier, values);
    if (const auto* error = std::get_if<PerformError>(&outcome)) {
        std::string option = quoted("--" + error->subject);
        switch (error->kind) {
            case PerformError::Kind::unknownIntent:
                break;  // found above
            case PerformError::Kind::unknownParameter:
                return fail(errors, intent->identifier + " has no parameter " + option,
                            intentUsage);
            case PerformError::Kind::repeatedParameter:
                return fail(errors, option + " given more than once", intentUsage);
            case PerformError::Kind::missingParameter:
                return fail(errors, intent->identifier + " needs " + option, intentUsage);
        }
        return fail(errors, "cannot perform " + quoted(identifier), intentUsage);
    }
    return 0;
}

}  // namespace appintents
