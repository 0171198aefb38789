/*
 * Turns command-line words into one intent performance, or into a usage error that tells the user
 * how to call it. The first word selects a declaration from the registry, and the remaining words
 * are read as name and value pairs checked against that declaration. Only when every word has been
 * accepted does the registry perform the intent, so a bad word leaves nothing half done. Errors
 * the registry reports go through the same throwing helper as parsing errors, so both end with a
 * usage text.
 */
#include "platform/intents/PerformCommand.h"

#include "platform/foundation/CommandError.h"

#include <string_view>
#include <vector>

namespace appintents {
namespace {

constexpr std::string_view genericUsage = "perform <intent> [--<parâmetro> <valor>]...";

// A word of the command line made safe to echo on one line of a terminal.
std::string quoted(std::string_view word) {
    std::string text = "\"";
    for (char c : word) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is
        // signed, and accented letters would turn into '?'.
        auto byte = static_cast<unsigned char>(c);
        text.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
    return text + "\"";
}

// The kind of value a parameter takes, as the usage text names it to people.
std::string_view valueWord(ParameterType type) {
    switch (type) {
        case ParameterType::string:
            return "texto";
    }
    return "valor";
}

// A required string parameter "note" of OpenNote gives `perform OpenNote --note <texto>`; an
// optional one gives `[--note <texto>]`.
std::string usage(const IntentDeclaration& intent) {
    std::string text = "perform " + intent.identifier;
    for (const ParameterDeclaration& parameter : intent.parameters) {
        std::string option =
            "--" + parameter.name + " <" + std::string(valueWord(parameter.type)) + ">";
        text += parameter.required ? " " + option : " [" + option + "]";
    }
    return text;
}

[[noreturn]] void refuse(const std::string& message, std::string_view usageText) {
    throw foundation::CommandError::usage(message + "; uso: " + std::string(usageText));
}

bool declares(const IntentDeclaration& intent, std::string_view name) {
    for (const ParameterDeclaration& parameter : intent.parameters) {
        if (parameter.name == name) {
            return true;
        }
    }
    return false;
}

// Names are joined as "A, B"; an empty registry gives "nenhum", so the error's parentheses are
// never blank.
std::string knownIntents(const IntentRegistry& registry) {
    std::string names;
    for (const IntentDeclaration& intent : registry.declarations()) {
        names += names.empty() ? intent.identifier : ", " + intent.identifier;
    }
    return names.empty() ? "nenhum" : names;
}

}  // namespace

void performCommand(const IntentRegistry& registry, std::span<const std::string> words) {
    if (words.empty()) {
        refuse("falta o intent", genericUsage);
    }
    const std::string& identifier = words[0];
    const IntentDeclaration* intent = registry.declaration(identifier);
    if (intent == nullptr) {
        refuse("intent desconhecido: " + quoted(identifier) +
                   " (conhecidos: " + knownIntents(registry) + ")",
               genericUsage);
    }
    std::string intentUsage = usage(*intent);

    std::vector<ParameterValue> values;
    for (std::size_t index = 1; index < words.size(); ++index) {
        std::string_view word = words[index];
        // The size test also turns away a bare "--", which would leave an empty parameter name.
        if (word.size() <= 2 || !word.starts_with("--")) {
            refuse("argumento inesperado: " + quoted(word), intentUsage);
        }
        // An option the intent does not take is said as such, whether or not a value follows.
        if (!declares(*intent, word.substr(2))) {
            refuse("opção desconhecida: " + quoted(word) + " (" + intent->identifier +
                       " não tem esse parâmetro)",
                   intentUsage);
        }
        if (index + 1 == words.size()) {
            refuse("falta o valor de " + quoted(word), intentUsage);
        }
        // The extra increment consumes the value: with `OpenNote --note --x`, index goes from 1 to
        // 2, "--x" becomes the value, and the loop ends at 3.
        values.push_back(ParameterValue{std::string(word.substr(2)), words[++index]});
    }

    // Repeated and missing parameters are not checked in the loop above; they surface here as a
    // PerformError.
    PerformOutcome outcome = registry.perform(identifier, values);
    if (const auto* error = std::get_if<PerformError>(&outcome)) {
        std::string option = quoted("--" + error->subject);
        // Cases that call refuse cannot fall into the next one, because it always throws.
        switch (error->kind) {
            case PerformError::Kind::unknownIntent:
                break;  // found above
            case PerformError::Kind::unknownParameter:
                refuse(intent->identifier + " não tem o parâmetro " + option, intentUsage);
            case PerformError::Kind::repeatedParameter:
                refuse(option + " dado mais de uma vez", intentUsage);
            case PerformError::Kind::missingParameter:
                refuse(intent->identifier + " precisa de " + option, intentUsage);
        }
        refuse("não consegui executar " + quoted(identifier), intentUsage);
    }
}

}  // namespace appintents
