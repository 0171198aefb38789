#include "store/RecordReader.h"

#include "store/detail/JsonDocument.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrinel {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Reads one value of a record field's kind. Each overload is one kind of the content model.
bool readValue(element value, std::string& out) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
        return false;
    }
    out.assign(text);
    return true;
}

bool readValue(element value, bool& out) {
    return value.get_bool().get(out) == simdjson::SUCCESS;
}

// A whole number: any JSON number whose value is whole and fits a signed 64-bit integer, so 3.0
// and 1e2 qualify while 3.5 and 2^63 do not. Integer literals within the range are read exactly.
// Any other number is held as a double, and a double on either edge of the range (-2^63 or 2^63)
// may stand for a value just beyond it (-9223372036854775809 reads as -2^63), so neither
// qualifies.
bool readValue(element value, std::int64_t& out) {
    switch (value.type()) {
        case element_type::INT64:
            out = value.get_int64().value_unsafe();
            return true;
        case element_type::DOUBLE: {
            double number = value.get_double().value_unsafe();
            constexpr double limit = 9223372036854775808.0;  // 2^63, exactly representable
            if (std::trunc(number) != number || number <= -limit || number >= limit) {
                return false;
            }
            out = static_cast<std::int64_t>(number);
            return true;
        }
        default:  // UINT64 holds only values above the signed range
            return false;
    }
}

// A decimal number: any JSON number.
bool readValue(element value, double& out) {
    return value.get_double().get(out) == simdjson::SUCCESS;
}

// The plugins of an index of which only some are kept.
struct SomePlugins {
    const std::function<bool(const PluginInfo&)>& keep;
    std::vector<PluginInfo> kept;
};

template <typename T>
bool readValue(element value, std::vector<T>& out);
bool readValue(element value, Row& out);
bool readValue(element value, Action& out);
bool readValue(element value, PluginInfo& out);
bool readValue(element value, SomePlugins& out);

template <typename T>
bool readValue(element value, std::vector<T>& out) {
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) {
        return false;
    }
    out.clear();
    out.reserve(array.size());
    for (element item : array) {
        if (!readValue(item, out.emplace_back())) {
            return false;
        }
    }
    return true;
}

// The members of one JSON object that a record defines, found in one pass. The record then
// reads its fields in its own order. Later occurrences of a name replace earlier ones.
template <std::size_t N>
class Members {
  public:
    Members(element value, const std::array<std::string_view, N>& names) : names_(names) {
        simdjson::dom::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) {
            return;
        }
        isObject_ = true;
        for (auto field : object) {
            for (std::size_t i = 0; i < N; ++i) {
                if (field.key == names_[i]) {
                    values_[i] = field.value;
                    found_[i] = true;
                    break;
                }
            }
        }
    }

    bool isObject() const { return isObject_; }

    // Present, not null and of the field's kind.
    template <typename T>
    bool required(std::string_view name, T& out) const {
        const std::size_t i = indexOf(name);
        return found_[i] && !values_[i].is_null() && readValue(values_[i], out);
    }

    // Missing and null both give an absent field; any other value must be of the field's kind.
    template <typename T>
    bool optional(std::string_view name, std::optional<T>& out) const {
        const std::size_t i = indexOf(name);
        if (!found_[i] || values_[i].is_null()) {
            out.reset();
            return true;
        }
        return readValue(values_[i], out.emplace());
    }

  private:
    std::size_t indexOf(std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (names_[i] == name) {
                return i;
            }
        }
        __builtin_unreachable();  // every caller asks for one of its own names
    }

    const std::array<std::string_view, N>& names_;
    std::array<element, N> values_{};
    std::array<bool, N> found_{};
    bool isObject_ = false;
};

bool readValue(element value, Row& out) {
    static constexpr std::array<std::string_view, 2> names{"text", "detail"};
    Members members(value, names);
    return members.isObject() && members.required("text", out.text) &&
           members.optional("detail", out.detail);
}

bool readValue(element value, Action& out) {
    static constexpr std::array<std::string_view, 3> names{"id", "title", "symbol"};
    Members members(value, names);
    return members.isObject() && members.required("id", out.id) &&
           members.required("title", out.title) && members.optional("symbol", out.symbol);
}

bool readValue(element value, PluginInfo& out) {
    static constexpr std::array<std::string_view, 8> names{
        "id", "slot", "name", "plugin", "icon", "description", "accent", "sizes"};
    Members members(value, names);
    return members.isObject() && members.required("id", out.id) &&
           members.optional("slot", out.slot) && members.required("name", out.name) &&
           members.optional("plugin", out.plugin) && members.optional("icon", out.icon) &&
           members.optional("description", out.description) &&
           members.optional("accent", out.accent) && members.optional("sizes", out.sizes);
}

// Each entry is read in full, so any fault still fails the whole list; only what is kept stays.
bool readValue(element value, SomePlugins& out) {
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) {
        return false;
    }
    for (element item : array) {
        PluginInfo info;
        if (!readValue(item, info)) {
            return false;
        }
        if (out.keep(info)) {
            out.kept.push_back(std::move(info));
        }
    }
    return true;
}

bool readValue(element value, Index& out) {
    static constexpr std::array<std::string_view, 1> names{"plugins"};
    Members members(value, names);
    return members.isObject() && members.required("plugins", out.plugins);
}

bool readValue(element value, WidgetContent& out) {
    static constexpr std::array<std::string_view, 16> names{
        "plugin", "name",  "icon",     "accent", "running", "note",  "title", "subtitle",
        "lines",  "image", "progress", "badge",  "actions", "empty", "url",   "style"};
    Members members(value, names);
    return members.isObject() && members.required("plugin", out.plugin) &&
           members.optional("name", out.name) && members.optional("icon", out.icon) &&
           members.optional("accent", out.accent) && members.optional("running", out.running) &&
           members.optional("note", out.note) && members.optional("title", out.title) &&
           members.optional("subtitle", out.subtitle) && members.optional("lines", out.lines) &&
           members.optional("image", out.image) && members.optional("progress", out.progress) &&
           members.optional("badge", out.badge) && members.optional("actions", out.actions) &&
           members.optional("empty", out.empty) && members.optional("url", out.url) &&
           members.optional("style", out.style);
}

// Each thread keeps its own parser, so readers share nothing and any thread may read at any
// time. Only the parser's buffers are kept between files, never what a file held: the buffers
// hold nothing that outlives one reading.
template <typename Record>
std::optional<Record> readRecord(const char* bytes, std::size_t size, std::size_t capacity) {
    simdjson::dom::parser parser;
    auto root = detail::parseDocument(parser, bytes, size, capacity);
    Record record;
    if (!root || !readValue(*root, record)) {
        return std::nullopt;
    }
    return record;
}

template <typename Record>
std::optional<Record> readRecord(std::string_view bytes) {
    simdjson::padded_string padded(bytes);
    return readRecord<Record>(padded.data(), padded.size(),
                              padded.size() + simdjson::SIMDJSON_PADDING);
}

}  // namespace

std::optional<Index> readIndex(const foundation::Data& file) {
    return readRecord<Index>(file.bytes(), file.size(), file.capacity());
}

std::optional<Index> readIndex(std::string_view bytes) {
    return readRecord<Index>(bytes);
}

std::optional<Index> readIndex(const foundation::Data& file,
                               const std::function<bool(const PluginInfo&)>& keep) {
    simdjson::dom::parser parser;
    auto root = detail::parseDocument(parser, file.bytes(), file.size(), file.capacity());
    if (!root) {
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 1> names{"plugins"};
    Members members(*root, names);
    SomePlugins plugins{keep, {}};
    if (!members.isObject() || !members.required("plugins", plugins)) {
        return std::nullopt;
    }
    return Index{std::move(plugins.kept)};
}

std::optional<PluginInfo> readPluginInfo(std::string_view bytes) {
    return readRecord<PluginInfo>(bytes);
}

std::optional<WidgetContent> readWidgetContent(const foundation::Data& file) {
    return readRecord<WidgetContent>(file.bytes(), file.size(), file.capacity());
}

std::optional<WidgetContent> readWidgetContent(std::string_view bytes) {
    return readRecord<WidgetContent>(bytes);
}

}  // namespace tavrinel
