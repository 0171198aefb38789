#include "platform/widgetd/Placements.h"

#include "platform/foundation/AtomicWrite.h"
#include "platform/foundation/Data.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <set>
#include <system_error>

namespace widgetd {
namespace {

using Json = nlohmann::ordered_json;

// A hundred widgets take about 20 KiB: a file far larger is not the host's, and is set aside
// from its size alone rather than read whole.
constexpr std::size_t maximumFileSize = 1024 * 1024;

bool isText(const Json& object, const char* name) {
    auto found = object.find(name);
    return found != object.end() && found->is_string() && !found->get<std::string>().empty();
}

// Identifiers name the widget's files in the cache: hexadecimal digits and hyphens only.
bool isIdentifier(const std::string& id) {
    return !id.empty() && id.size() <= 64 &&
           id.find_first_not_of("0123456789ABCDEFabcdef-") == std::string::npos;
}

// The first free name of the form widgets.json.ilegivel-<seconds>[-n] beside the file.
std::filesystem::path asideName(const std::filesystem::path& file) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    std::string base = file.filename().string() + ".ilegivel-" + std::to_string(seconds);
    std::filesystem::path candidate = file.parent_path() / base;
    for (int n = 1; std::filesystem::exists(candidate); ++n) {
        candidate = file.parent_path() / (base + "-" + std::to_string(n));
    }
    return candidate;
}

// A position that makes no sense is dropped rather than failing the file: the widget is only
// laid out again, while the placements themselves are kept.
std::optional<DesktopPosition> parsePosition(const Json& widget) {
    auto found = widget.find("position");
    if (found == widget.end() || !found->is_object() || !isText(*found, "monitor")) {
        return std::nullopt;
    }
    auto fraction = [&](const char* name) -> std::optional<double> {
        auto value = found->find(name);
        if (value == found->end() || !value->is_number()) {
            return std::nullopt;
        }
        double number = value->get<double>();
        return number >= 0 && number <= 1 ? std::optional(number) : std::nullopt;
    };
    auto x = fraction("x");
    auto y = fraction("y");
    if (!x || !y) {
        return std::nullopt;
    }
    return DesktopPosition{(*found)["monitor"].get<std::string>(), *x, *y};
}

}  // namespace

bool isFamilyName(std::string_view family) {
    return family == "small" || family == "medium" || family == "large";
}

std::optional<std::vector<Placement>> parsePlacements(std::string_view text) {
    Json document = Json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("widgets") || !document["widgets"].is_array()) {
        return std::nullopt;
    }
    std::vector<Placement> placements;
    std::set<std::string> ids;
    for (const auto& widget : document["widgets"]) {
        if (!widget.is_object() || !isText(widget, "id") || !isText(widget, "kind") ||
            !isText(widget, "family") || !isFamilyName(widget["family"].get<std::string>())) {
            return std::nullopt;
        }
        Placement placement{widget["id"], widget["kind"], widget["family"], parsePosition(widget)};
        if (!isIdentifier(placement.id) || !ids.insert(placement.id).second) {
            return std::nullopt;
        }
        placements.push_back(std::move(placement));
    }
    return placements;
}

std::vector<Placement> PlacementsFile::load(
    const std::function<void(const std::string&)>& notice) const {
    // A link in the file's place counts as a file: it is set aside, not followed when saving.
    std::error_code error;
    if (std::filesystem::symlink_status(through_, error).type() ==
        std::filesystem::file_type::not_found) {
        return {};
    }
    if (auto data = foundation::Data::contentsOfFile(through_, maximumFileSize)) {
        if (auto placements = parsePlacements(data->view())) {
            return std::move(*placements);
        }
    }
    std::filesystem::path aside = asideName(through_);
    std::filesystem::rename(through_, aside, error);
    if (error) {
        throw PlacementsError("não consegui ler " + file_.string() + " nem guardá-lo à parte (" +
                              error.message() + "); nada foi alterado");
    }
    aside = file_.parent_path() / aside.filename();
    notice("não consegui ler " + file_.string() + "; guardei-o como " + aside.string() +
           " e começo sem widgets");
    return {};
}

bool PlacementsFile::save(const std::vector<Placement>& placements) const {
    Json widgets = Json::array();
    for (const auto& placement : placements) {
        Json widget{{"id", placement.id}, {"kind", placement.kind}, {"family", placement.family}};
        if (placement.position) {
            widget["position"] = Json{{"monitor", placement.position->monitor},
                                      {"x", placement.position->x},
                                      {"y", placement.position->y}};
        }
        widgets.push_back(std::move(widget));
    }
    std::error_code ignored;
    std::filesystem::create_directories(through_.parent_path(), ignored);
    return foundation::writeAtomically(through_, Json{{"widgets", widgets}}.dump(2) + '\n');
}

}  // namespace widgetd
