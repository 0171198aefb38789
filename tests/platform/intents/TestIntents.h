/*
 * Supplies two sample intents and a registry holding both. Performing one leaves its trace in
 * static members, which a test can read without having the instance that performed; they last as
 * long as the process, so a test clears the list or notes the count first.
 */
#pragma once

#include "platform/intents/IntentRegistry.h"

#include <optional>
#include <string>
#include <vector>

namespace testintents {

// An intent with one required and one optional parameter that records each perform.
struct SetTimer {
    appintents::Parameter<std::string> label;
    appintents::Parameter<std::string> note;

    struct Performed {
        std::optional<std::string> label;
        std::optional<std::string> note;
        // Lets a test compare whole records; an absent value and an empty string are different.
        bool operator==(const Performed&) const = default;
    };
    static inline std::vector<Performed> performed;

    static appintents::IntentType<SetTimer> type() {
        return appintents::IntentType<SetTimer>("SetTimer", {"timer.title", "Definir alarme"})
            .openAppWhenRun(true)
            .parameter("label", "Rótulo", &SetTimer::label)
            .optionalParameter("note", "Nota", &SetTimer::note);
    }

    appintents::IntentResult perform() {
        performed.push_back({label.value(), note.value()});
        return appintents::IntentResult::result();
    }
};

// An intent without parameters, hidden from the user.
struct Ping {
    static inline int performed = 0;

    static appintents::IntentType<Ping> type() {
        return appintents::IntentType<Ping>("Ping", "Ping").isDiscoverable(false);
    }

    appintents::IntentResult perform() {
        ++performed;
        return appintents::IntentResult::result();
    }
};

inline appintents::IntentRegistry registry() {
    appintents::IntentRegistry intents;
    // The order of these calls matters: tests expect SetTimer before Ping in the JSON and in the
    // list of known intents.
    intents.add<SetTimer>();
    intents.add<Ping>();
    return intents;
}

}  // namespace testintents
