#pragma once

#include "platform/intents/IntentDeclaration.h"
#include "platform/intents/IntentResult.h"
#include "platform/intents/IntentType.h"

#include <concepts>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace appintents {

// An intent type: default-constructible with its parameters unset, described by a static
// `type()`, and performed once its parameters are filled in.
template <typename Intent>
concept AppIntent = std::default_initializable<Intent> && requires(Intent intent) {
    { Intent::type() } -> std::convertible_to<IntentType<Intent>>;
    { intent.perform() } -> std::same_as<IntentResult>;
};

// One parameter value given by name, as text.
struct ParameterValue {
    std::string name;
    std::string text;
};

// Why an intent could not be performed. Nothing was performed in any of these cases. A value the
// caller inspects, not thrown: the command line words it for people (PerformCommand.h), the
// system may answer it otherwise.
struct PerformError {
    enum class Kind {
        unknownIntent,      // no registered intent has the identifier
        unknownParameter,   // the intent declares no parameter of that name
        repeatedParameter,  // a value was given twice under one name
        missingParameter,   // a required parameter got no value
    };
    Kind kind;
    std::string subject;  // the intent identifier or parameter name concerned

    bool operator==(const PerformError&) const = default;
};

using PerformOutcome = std::variant<IntentResult, PerformError>;

// The intents of one program, in the order they were added.
class IntentRegistry {
  public:
    // Adds `Intent` under its declared identifier; an identifier may be added only once
    // (std::logic_error otherwise). Twice is a mistake in the program's own code, met the first
    // time it builds its registry, before any request: nothing a user could cause or correct.
    template <AppIntent Intent>
    void add() {
        IntentType<Intent> type = Intent::type();
        auto perform = [setters =
                            type.setters()](const std::vector<std::optional<std::string>>& texts) {
            Intent intent;
            for (std::size_t index = 0; index < setters.size(); ++index) {
                if (texts[index]) {
                    setters[index](intent, *texts[index]);
                }
            }
            return intent.perform();
        };
        add(type.declaration(), std::move(perform));
    }

    std::vector<IntentDeclaration> declarations() const;
    const IntentDeclaration* declaration(std::string_view identifier) const;

    // Creates a new instance of the intent named `identifier`, sets its parameters from
    // `values` and performs it. Every value must name a declared parameter, at most once, and
    // every required parameter must have a value; otherwise nothing is performed.
    PerformOutcome perform(std::string_view identifier,
                           std::span<const ParameterValue> values) const;

  private:
    // Performs a new instance given one text, or none, per declared parameter.
    using Performer = std::function<IntentResult(const std::vector<std::optional<std::string>>&)>;

    struct Entry {
        IntentDeclaration declaration;
        Performer perform;
    };

    void add(IntentDeclaration declaration, Performer perform);
    const Entry* find(std::string_view identifier) const;

    std::vector<Entry> entries_;
};

}  // namespace appintents
