#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace widgetd {

// Where a widget sits on the desktop: the monitor (by its connector name) and the widget's
// top-left corner as fractions of that monitor's width and height, so it stays in the same
// spot when the monitor's resolution changes.
struct DesktopPosition {
    std::string monitor;
    double x = 0;
    double y = 0;

    bool operator==(const DesktopPosition&) const = default;
};

// One widget on the desktop.
struct Placement {
    std::string id;
    std::string kind;
    std::string family;                       // small, medium or large
    std::optional<DesktopPosition> position;  // none until a desktop shows it

    bool operator==(const Placement&) const = default;
};

bool isFamilyName(std::string_view family);

// The host's files cannot be used safely: a placements file that could be neither read nor set
// aside (starting would overwrite it), or a link where one of the host's folders should be.
struct PlacementsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The placed widgets, kept in one JSON file: {"widgets": [{"id", "kind", "family",
// "position": {"monitor", "x", "y"}}, ...]} in placement order; the position is optional.
class PlacementsFile {
  public:
    explicit PlacementsFile(std::filesystem::path file) : file_(file), through_(std::move(file)) {}
    // The same file, read and written through `through` (a path to it by the open folder that
    // holds it), and named by `file` in messages.
    PlacementsFile(std::filesystem::path file, std::filesystem::path through)
        : file_(std::move(file)), through_(std::move(through)) {}

    // The placements; none when the file does not exist. A file that cannot be read as
    // placements is renamed beside itself and reported through `notice`, so the next save
    // does not destroy it; PlacementsError when even that fails.
    std::vector<Placement> load(const std::function<void(const std::string&)>& notice) const;

    // Replaces the file whole; false when it could not be written (the old one is kept).
    bool save(const std::vector<Placement>& placements) const;

    const std::filesystem::path& path() const { return file_; }

  private:
    std::filesystem::path file_;
    std::filesystem::path through_;
};

// The placements read from `text`, absent when it is not a valid placements document.
std::optional<std::vector<Placement>> parsePlacements(std::string_view text);

}  // namespace widgetd
