#pragma once

#include "platform/widgets/Timeline.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <memory>
#include <optional>
#include <string_view>
#include <typeinfo>

namespace widgetkit {

// An entry the system can hand over: it encodes itself as JSON and reads itself back (both found
// by argument-dependent lookup); toJSON is absent when the entry cannot be written, fromJSON
// false when the text is no such entry.
template <typename E>
concept EncodableEntry = TimelineEntry<E> &&
    requires(const E& entry, E& out, std::string_view text) {
    { toJSON(entry) } -> std::convertible_to<std::optional<nlohmann::ordered_json>>;
    { fromJSON(text, out) } -> std::same_as<bool>;
};

// A timeline entry of any widget kind, as the system side holds it.
class AnyEntry {
  public:
    // The first test keeps copies of AnyEntry itself from asking whether AnyEntry is copyable.
    template <typename E>
    requires(!std::same_as<E, AnyEntry> && EncodableEntry<E>) explicit AnyEntry(E entry)
        : date(entry.date),
          value_(std::make_shared<const E>(std::move(entry))),
          type_(&typeid(E)),
          encode_([](const void* value) -> std::optional<nlohmann::ordered_json> {
              return toJSON(*static_cast<const E*>(value));
          }) {}

    foundation::Date date;

    std::optional<nlohmann::ordered_json> json() const { return encode_(value_.get()); }

    // The entry itself, when it is of type E.
    template <typename E>
    const E* as() const {
        return *type_ == typeid(E) ? static_cast<const E*>(value_.get()) : nullptr;
    }

  private:
    std::shared_ptr<const void> value_;
    const std::type_info* type_;
    std::optional<nlohmann::ordered_json> (*encode_)(const void*);
};

}  // namespace widgetkit
