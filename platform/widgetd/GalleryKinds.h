#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace widgetd {

// One kind of widget as a gallery offers it.
struct GalleryKind {
    std::string kind;
    std::string name;  // the kind's display name; the kind itself when the extension gave none
    std::string description;
    std::vector<std::string> families;  // small, medium, large: those offered, in that order
};

// The kinds of the extension's configurations, in their order; members of the wrong type count
// as absent, and entries without a kind are left out.
std::vector<GalleryKind> galleryKinds(const nlohmann::json& configurations);

// A widget's size in points in a family (small, medium or large); nothing for another word.
std::optional<std::pair<int, int>> familyPoints(std::string_view family);

// "pequeno", "médio", "grande": how the galleries and labels name a family.
std::string familyLabel(std::string_view family);

// Whether every word of `query` is found in the kind's name or description, ignoring case and
// accents ("musica" finds "Música"). An empty query matches everything.
bool matchesSearch(const GalleryKind& kind, std::string_view query);

// Text folded for searching: lower case, accents dropped.
std::string searchFolded(std::string_view text);

}  // namespace widgetd
