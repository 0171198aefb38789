#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// The running program's bundle: where its resources lie, and its localised strings.
class Bundle {
  public:
    // The bundle of the running program. Its resources are in `Contents/Resources` beside the
    // executable's `Contents/MacOS` folder, or, in a build tree, in `Resources` beside the
    // executable.
    static const Bundle& main();

    // A bundle whose resources are in `resourcePath` (absent: a bundle without resources).
    explicit Bundle(std::optional<std::filesystem::path> resourcePath);

    const std::optional<std::filesystem::path>& resourcePath() const { return resourcePath_; }

    // The text for `key` in the strings table `table` of the bundle's localisation, or the key
    // itself when the table or its entry is missing. Tables are JSON objects of texts at
    // `<resources>/pt-BR.lproj/<table>.json`, read once per bundle.
    std::string localizedString(std::string_view key, std::string_view table = "Localizable") const;

    // The bundle's only localisation: the system speaks Brazilian Portuguese.
    static constexpr std::string_view localization = "pt-BR";

  private:
    const std::map<std::string, std::string, std::less<>>& strings(std::string_view table) const;

    std::optional<std::filesystem::path> resourcePath_;
    mutable std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>
        tables_;
};

}  // namespace foundation
