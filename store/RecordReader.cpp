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

// Faults are written only when the caller passed somewhere to write them (`why` not null), and
// only on the way out of a failed reading: a reading that succeeds, or one nobody asks about,
// pays nothing for them.
bool fail(ReadFault* why, std::string message) {
    if (why) {
        why->message = std::move(message);
    }
    return false;
}

// Called while a failure unwinds through a member or element: puts its name in front of the
// pointer, so the pointer is complete once the reading returns.
bool failedWithin(ReadFault* why, std::string_view segment) {
    if (why) {
        std::string escaped = "/";
        for (char c : segment) {
            if (c == '~') {
                escaped += "~0";
            } else if (c == '/') {
                escaped += "~1";
            } else {
                escaped += c;
            }
        }
        why->pointer.insert(0, escaped);
    }
    return false;
}

bool failedAt(ReadFault* why, std::size_t index) {
    return failedWithin(why, std::to_string(index));
}

// A value as the file shows it, short enough for one line of a message.
std::string shown(element value) {
    constexpr std::size_t longest = 40;
    std::string text = simdjson::to_string(value);
    if (text.size() > longest) {
        std::size_t cut = longest;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            --cut;  // never split a character
        }
        text.resize(cut);
        text += "…";
    }
    return text;
}

// Reads one value of a record field's kind. Each overload is one kind of the content model.
bool readValue(element value, std::string& out, ReadFault* why) {
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS) {
        return fail(why, shown(value) + " não é um texto");
    }
    // clear and append, not assign: assign takes libstdc++'s general replace, several times
    // slower for the short texts that records are made of.
    out.clear();
    out.append(text);
    return true;
}

bool readValue(element value, bool& out, ReadFault* why) {
    if (value.get_bool().get(out) != simdjson::SUCCESS) {
        return fail(why, shown(value) + " não é true nem false");
    }
    return true;
}

// A whole number: any JSON number whose value is whole and fits a signed 64-bit integer, so 3.0
// and 1e2 qualify while 3.5 and 2^63 do not. Integer literals within the range are read exactly.
// Any other number is held as a double, and a double on either edge of the range (-2^63 or 2^63)
// may stand for a value just beyond it (-9223372036854775809 reads as -2^63), so neither
// qualifies.
bool readValue(element value, std::int64_t& out, ReadFault* why) {
    switch (value.type()) {
        case element_type::INT64:
            out = value.get_int64().value_unsafe();
            return true;
        case element_type::DOUBLE: {
            double number = value.get_double().value_unsafe();
            constexpr double limit = 9223372036854775808.0;  // 2^63, exactly representable
            if (std::trunc(number) != number) {
                return fail(why, shown(value) + " não é um número inteiro");
            }
            if (number <= -limit || number >= limit) {
                return fail(why, shown(value) + " está fora do intervalo de inteiros de 64 bits");
            }
            out = static_cast<std::int64_t>(number);
            return true;
        }
        case element_type::UINT64:  // holds only values above the signed range
            return fail(why, shown(value) + " está fora do intervalo de inteiros de 64 bits");
        default:
            return fail(why, shown(value) + " não é um número inteiro");
    }
}

// A decimal number: any JSON number.
bool readValue(element value, double& out, ReadFault* why) {
    if (value.get_double().get(out) != simdjson::SUCCESS) {
        return fail(why, shown(value) + " não é um número");
    }
    return true;
}

// The plugins of an index of which only some are kept.
struct SomePlugins {
    const std::function<bool(const PluginInfo&)>& keep;
    std::vector<PluginInfo> kept;
};

template <typename T>
bool readValue(element value, std::vector<T>& out, ReadFault* why);
bool readValue(element value, Row& out, ReadFault* why);
bool readValue(element value, Action& out, ReadFault* why);
bool readValue(element value, PluginInfo& out, ReadFault* why);
bool readValue(element value, SomePlugins& out, ReadFault* why);

template <typename T>
bool readValue(element value, std::vector<T>& out, ReadFault* why) {
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) {
        return fail(why, shown(value) + " não é uma lista");
    }
    out.clear();
    out.reserve(array.size());
    std::size_t index = 0;
    for (element item : array) {
        if (!readValue(item, out.emplace_back(), why)) {
            return failedAt(why, index);
        }
        ++index;
    }
    return true;
}

// The members of one JSON object that a record defines, found in one pass. The record then
// reads its fields in its own order. Later occurrences of a name replace earlier ones.
template <std::size_t N>
class Members {
  public:
    Members(element value, const std::array<std::string_view, N>& names, ReadFault* why)
        : names_(names), why_(why) {
        simdjson::dom::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) {
            fail(why, shown(value) + " não é um objeto");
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
        if (!found_[i]) {
            fail(why_, "falta o membro obrigatório \"" + std::string(name) + "\"");
            return failedWithin(why_, name);
        }
        if (values_[i].is_null()) {
            fail(why_, "o membro obrigatório \"" + std::string(name) + "\" é null");
            return failedWithin(why_, name);
        }
        return readValue(values_[i], out, why_) || failedWithin(why_, name);
    }

    // Missing and null both give an absent field; any other value must be of the field's kind.
    template <typename T>
    bool optional(std::string_view name, std::optional<T>& out) const {
        const std::size_t i = indexOf(name);
        if (!found_[i] || values_[i].is_null()) {
            out.reset();
            return true;
        }
        // A value already there is read over, keeping what it allocated (see SomePlugins).
        T& value = out ? *out : out.emplace();
        return readValue(values_[i], value, why_) || failedWithin(why_, name);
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
    ReadFault* why_;
    std::array<element, N> values_{};
    std::array<bool, N> found_{};
    bool isObject_ = false;
};

bool readValue(element value, Row& out, ReadFault* why) {
    static constexpr std::array<std::string_view, 2> names{"text", "detail"};
    Members members(value, names, why);
    return members.isObject() && members.required("text", out.text) &&
           members.optional("detail", out.detail);
}

bool readValue(element value, Action& out, ReadFault* why) {
    static constexpr std::array<std::string_view, 3> names{"id", "title", "symbol"};
    Members members(value, names, why);
    return members.isObject() && members.required("id", out.id) &&
           members.required("title", out.title) && members.optional("symbol", out.symbol);
}

bool readValue(element value, PluginInfo& out, ReadFault* why) {
    static constexpr std::array<std::string_view, 8> names{
        "id", "slot", "name", "plugin", "icon", "description", "accent", "sizes"};
    Members members(value, names, why);
    return members.isObject() && members.required("id", out.id) &&
           members.optional("slot", out.slot) && members.required("name", out.name) &&
           members.optional("plugin", out.plugin) && members.optional("icon", out.icon) &&
           members.optional("description", out.description) &&
           members.optional("accent", out.accent) && members.optional("sizes", out.sizes);
}

// Each entry is read in full, so any fault still fails the whole list; only what is kept stays.
// Entries that are not kept are read into the same record, over each other, so that skipping
// one costs no allocation.
bool readValue(element value, SomePlugins& out, ReadFault* why) {
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS) {
        return fail(why, shown(value) + " não é uma lista");
    }
    std::size_t index = 0;
    PluginInfo info;
    for (element item : array) {
        if (!readValue(item, info, why)) {
            return failedAt(why, index);
        }
        ++index;
        if (out.keep(info)) {
            out.kept.push_back(std::move(info));
        }
    }
    return true;
}

bool readValue(element value, Index& out, ReadFault* why) {
    static constexpr std::array<std::string_view, 1> names{"plugins"};
    Members members(value, names, why);
    return members.isObject() && members.required("plugins", out.plugins);
}

bool readValue(element value, WidgetContent& out, ReadFault* why) {
    static constexpr std::array<std::string_view, 16> names{
        "plugin", "name",  "icon",     "accent", "running", "note",  "title", "subtitle",
        "lines",  "image", "progress", "badge",  "actions", "empty", "url",   "style"};
    Members members(value, names, why);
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

// Documents up to this size are parsed by a parser that each thread keeps, so that reading one
// does not allocate and free the parser's buffers (several times the document's size) again.
// A larger document gets a parser of its own, freed with it: no thread holds on to the buffers
// of the largest file it ever read.
constexpr std::size_t keptParserCapacity = 64 * 1024;

// Calls `read` with a parser for a document of `size` bytes. Readers share nothing, so any thread
// may read at any time; only the kept parser's buffers outlive one reading, never what a
// document held.
template <typename Read>
auto withParser(std::size_t size, Read&& read) {
    if (size > keptParserCapacity) {
        simdjson::dom::parser own;
        return read(own);
    }
    thread_local simdjson::dom::parser kept;
    return read(kept);
}

template <typename Record>
std::optional<Record> readRecord(const char* bytes, std::size_t size, std::size_t capacity,
                                 ReadFault* why = nullptr) {
    return withParser(size, [&](simdjson::dom::parser& parser) -> std::optional<Record> {
        auto root = detail::parseDocument(parser, bytes, size, capacity, why);
        Record record;
        if (!root || !readValue(*root, record, why)) {
            return std::nullopt;
        }
        return record;
    });
}

template <typename Record>
std::optional<Record> readRecord(std::string_view bytes, ReadFault* why = nullptr) {
    simdjson::padded_string padded(bytes);
    return readRecord<Record>(padded.data(), padded.size(),
                              padded.size() + simdjson::SIMDJSON_PADDING, why);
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
    return withParser(file.size(), [&](simdjson::dom::parser& parser) -> std::optional<Index> {
        auto root = detail::parseDocument(parser, file.bytes(), file.size(), file.capacity());
        if (!root) {
            return std::nullopt;
        }
        static constexpr std::array<std::string_view, 1> names{"plugins"};
        Members members(*root, names, nullptr);
        SomePlugins plugins{keep, {}};
        if (!members.isObject() || !members.required("plugins", plugins)) {
            return std::nullopt;
        }
        return Index{std::move(plugins.kept)};
    });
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

std::optional<Index> readIndex(std::string_view bytes, ReadFault& why) {
    why = {};
    return readRecord<Index>(bytes, &why);
}

std::optional<WidgetContent> readWidgetContent(std::string_view bytes, ReadFault& why) {
    why = {};
    return readRecord<WidgetContent>(bytes, &why);
}

}  // namespace tavrinel
