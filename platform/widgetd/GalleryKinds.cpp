/*
 * Turns the extension's configurations into the kinds a gallery offers and tests each against a
 * typed search. galleryKinds copies the texts out of the JSON, so its result does not depend on
 * that document afterwards. matchesSearch passes both a kind's texts and the query through
 * searchFolded, so that plain substring search is enough. Nothing here keeps state between calls.
 */
#include "platform/widgetd/GalleryKinds.h"

#include "platform/widgetd/DesktopLayout.h"

#include <glib.h>

#include <array>

namespace widgetd {
namespace {

// An absent member and one that is no string both come back empty, so callers test for emptiness
// alone.
std::string text(const nlohmann::json& object, const char* member) {
    auto found = object.find(member);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

}  // namespace

std::vector<GalleryKind> galleryKinds(const nlohmann::json& configurations) {
    std::vector<GalleryKind> kinds;
    if (!configurations.is_array()) {
        return kinds;
    }
    for (const auto& configuration : configurations) {
        if (!configuration.is_object()) {
            continue;
        }
        GalleryKind kind{text(configuration, "kind"),
                         text(configuration, "displayName"),
                         text(configuration, "description"),
                         {}};
        if (kind.kind.empty()) {
            continue;
        }
        if (kind.name.empty()) {
            kind.name = kind.kind;
        }
        auto families = configuration.find("supportedFamilies");
        if (families != configuration.end() && families->is_array()) {
            // Looping over the known families rather than the array fixes the order and drops
            // repeats and unknown names: ["systemLarge", "systemSmall", "systemSmall"] gives
            // small, large.
            for (auto [system, family] :
                 std::array{std::pair{"systemSmall", "small"}, std::pair{"systemMedium", "medium"},
                            std::pair{"systemLarge", "large"}}) {
                for (const auto& offered : *families) {
                    if (offered.is_string() && offered == system) {
                        kind.families.emplace_back(family);
                        break;
                    }
                }
            }
        }
        kinds.push_back(std::move(kind));
    }
    return kinds;
}

std::optional<std::pair<int, int>> familyPoints(std::string_view family) {
    auto size = familySize(family);
    return size ? std::optional{std::pair{size->width, size->height}} : std::nullopt;
}

std::string familyLabel(std::string_view family) {
    if (family == "small") {
        return "pequeno";
    }
    if (family == "medium") {
        return "médio";
    }
    if (family == "large") {
        return "grande";
    }
    return std::string(family);
}

// Text that is not valid UTF-8 folds to an empty string; as a query it then matches every kind.
std::string searchFolded(std::string_view text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return "";
    }
    // NFD splits an accented letter into its base and combining marks, and the loop drops the
    // marks: "Música" becomes "Musica" here, then "musica" by case folding.
    gchar* decomposed =
        g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFD);
    std::string bare;
    for (const gchar* p = decomposed; p && *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_ismark(c)) {
            continue;
        }
        char buffer[6];
        bare.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(c, buffer)));
    }
    g_free(decomposed);
    gchar* folded = g_utf8_casefold(bare.c_str(), static_cast<gssize>(bare.size()));
    std::string result = folded;
    g_free(folded);
    return result;
}

bool matchesSearch(const GalleryKind& kind, std::string_view query) {
    // Words are split at newlines too, so none can match across the end of the name and the start
    // of the description.
    const std::string haystack = searchFolded(kind.name) + "\n" + searchFolded(kind.description);
    const std::string needle = searchFolded(query);
    std::size_t start = 0;
    while (start < needle.size()) {
        const std::size_t space = needle.find_first_of(" \t\n", start);
        const std::size_t end = space == std::string::npos ? needle.size() : space;
        // Two separators in a row make an empty word (end equals start), which is skipped.
        if (end > start && haystack.find(needle.substr(start, end - start)) == std::string::npos) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace widgetd
