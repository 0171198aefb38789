#pragma once

#include "platform/intents/IntentDeclaration.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace appintents {

// How a parameter's value type is declared and read from text. Specialised for every type a
// parameter may have; a Parameter of any other type does not compile.
template <typename Value>
struct ParameterValueTraits;

template <>
struct ParameterValueTraits<std::string> {
    static constexpr ParameterType type = ParameterType::string;
    static std::string fromText(std::string_view text) { return std::string(text); }
};

// A parameter of an intent: unset until the system fills it in before performing.
template <typename Value>
class Parameter {
  public:
    const std::optional<Value>& value() const { return value_; }
    void set(Value value) { value_ = std::move(value); }

  private:
    std::optional<Value> value_;
};

}  // namespace appintents
