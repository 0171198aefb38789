/*
 * Keeps intents in a vector and performs them by identifier. Lookups go through one linear search,
 * which also lets adding refuse duplicates. Performing first sorts the named values into slots,
 * one per declared parameter, and hands them to the stored performer only when every check has
 * passed.
 */
#include "platform/intents/IntentRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace appintents {

void IntentRegistry::add(IntentDeclaration declaration, Performer perform) {
    if (find(declaration.identifier) != nullptr) {
        throw std::logic_error("intent added twice: " + declaration.identifier);
    }
    entries_.push_back(Entry{std::move(declaration), std::move(perform)});
}

const IntentRegistry::Entry* IntentRegistry::find(std::string_view identifier) const {
    auto entry = std::ranges::find(entries_, identifier,
                                   [](const Entry& each) { return each.declaration.identifier; });
    // Points into the vector, so a later add may leave it dangling; the same holds for what
    // declaration() returns.
    return entry == entries_.end() ? nullptr : &*entry;
}

std::vector<IntentDeclaration> IntentRegistry::declarations() const {
    std::vector<IntentDeclaration> result;
    result.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        result.push_back(entry.declaration);
    }
    return result;
}

const IntentDeclaration* IntentRegistry::declaration(std::string_view identifier) const {
    const Entry* entry = find(identifier);
    return entry == nullptr ? nullptr : &entry->declaration;
}

PerformOutcome IntentRegistry::perform(std::string_view identifier,
                                       std::span<const ParameterValue> values) const {
    const Entry* entry = find(identifier);
    if (entry == nullptr) {
        return PerformError{PerformError::Kind::unknownIntent, std::string(identifier)};
    }
    const auto& parameters = entry->declaration.parameters;
    // Slots follow declaration order, because the performer pairs them with its setters by index.
    // With parameters a and b, a lone value for b fills slot 1 and leaves slot 0 unset.
    std::vector<std::optional<std::string>> texts(parameters.size());
    for (const ParameterValue& value : values) {
        auto parameter = std::ranges::find(parameters, value.name, &ParameterDeclaration::name);
        if (parameter == parameters.end()) {
            return PerformError{PerformError::Kind::unknownParameter, value.name};
        }
        auto& text = texts[static_cast<std::size_t>(parameter - parameters.begin())];
        // Tests whether the slot is set, not whether its text is empty: an empty text counts as a
        // value, here and in the required check below.
        if (text) {
            return PerformError{PerformError::Kind::repeatedParameter, value.name};
        }
        text = value.text;
    }
    // Runs after all values are placed, so an unknown or repeated name is reported before a
    // missing one.
    for (std::size_t index = 0; index < parameters.size(); ++index) {
        if (parameters[index].required && !texts[index]) {
            return PerformError{PerformError::Kind::missingParameter, parameters[index].name};
        }
    }
    return entry->perform(texts);
}

}  // namespace appintents
