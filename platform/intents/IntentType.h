#pragma once

#include "platform/intents/IntentDeclaration.h"
#include "platform/intents/Parameter.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace appintents {

// The type-level description of an intent type `Intent`: what it declares to the system, and how
// each declared parameter reaches a member of an instance. Built once, by the intent type's
// static `type()`:
//
//     static IntentType<OpenNote> type() {
//         return IntentType<OpenNote>("OpenNote", "Abrir nota")
//             .isDiscoverable(false)
//             .parameter("note", "Nota", &OpenNote::note);
//     }
template <typename Intent>
class IntentType {
  public:
    // Sets the parameter's member of an instance from the value's text.
    using Setter = std::function<void(Intent&, std::string_view)>;

    IntentType(std::string identifier, LocalizedStringResource title)
        : declaration_{.identifier = std::move(identifier),
                       .title = std::move(title),
                       .parameters = {}} {}

    IntentType& isDiscoverable(bool value) {
        declaration_.isDiscoverable = value;
        return *this;
    }

    IntentType& openAppWhenRun(bool value) {
        declaration_.openAppWhenRun = value;
        return *this;
    }

    // A parameter the intent cannot be performed without.
    template <typename Value>
    IntentType& parameter(std::string name, LocalizedStringResource title,
                          Parameter<Value> Intent::*member) {
        return add(std::move(name), std::move(title), member, true);
    }

    // A parameter that may stay unset when the intent is performed.
    template <typename Value>
    IntentType& optionalParameter(std::string name, LocalizedStringResource title,
                                  Parameter<Value> Intent::*member) {
        return add(std::move(name), std::move(title), member, false);
    }

    const IntentDeclaration& declaration() const { return declaration_; }

    // One setter per declared parameter, in the declaration's order.
    const std::vector<Setter>& setters() const { return setters_; }

  private:
    template <typename Value>
    IntentType& add(std::string name, LocalizedStringResource title,
                    Parameter<Value> Intent::*member, bool required) {
        using Traits = ParameterValueTraits<Value>;
        declaration_.parameters.push_back(
            ParameterDeclaration{std::move(name), std::move(title), Traits::type, required});
        setters_.push_back([member](Intent& intent, std::string_view text) {
            (intent.*member).set(Traits::fromText(text));
        });
        return *this;
    }

    IntentDeclaration declaration_;
    std::vector<Setter> setters_;
};

}  // namespace appintents
