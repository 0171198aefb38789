#pragma once

#include "platform/widgetd/ExtensionProcess.h"
#include "platform/widgetd/LinkMap.h"
#include "platform/widgetd/Placements.h"
#include "platform/widgetd/WidgetTimeline.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace widgetd {

struct RenderSettings {
    std::string appearance = "light";
    int scale = 2;  // the host's own scale, drawn for every widget; others are drawn on request
};

// How long the last picture of a kind, family and scale took to draw, in seconds, by
// drawingKey: the longest are handed out first, so that the other process draws the rest
// meanwhile instead of waiting for one long picture at the end.
using DrawingTimes = std::map<std::string, double>;
std::string drawingKey(const std::string& kind, const std::string& family, int scale);

// One round of work for the extension, prepared on the main thread and carried out on a worker:
// new timelines for some widgets, new pictures for others, perhaps the configurations.
struct RoundInput {
    struct Job {
        Placement placement;
        // Draw this timeline's current entry; absent: ask for a new timeline first.
        std::optional<WidgetTimeline> timeline;
        std::set<int> scales;  // the scales wanted for the widget
        // Set when only some wanted scales are missing: while the entry shown is still the
        // current one, those scales alone are drawn, matching the pictures already there.
        struct Shown {
            std::size_t entry;
            std::set<int> scales;
        };
        std::optional<Shown> shown;
        // The fingerprints of the pictures on disk, by scale: a picture that would come out the
        // same is left as it is.
        std::map<int, std::string> fingerprints;
        // The link map on disk: one that comes out the same is not written again.
        std::optional<LinkMap> links;
    };
    std::vector<Job> jobs;
    bool fetchConfigurations = false;
    RenderSettings settings;
    DrawingTimes drawingTimes;
    std::filesystem::path pictures;  // folder of the pictures and link maps
};

struct RoundOutcome {
    struct Job {
        std::string id;
        std::optional<WidgetTimeline> newTimeline;  // when one was asked for and came
        std::optional<std::size_t> shown;           // the entry drawn
        std::optional<LinkMap> links;               // with the picture, when drawn
        std::set<int> scales;   // the scales drawn, the ones left as they were included
        std::set<int> changed;  // the scales whose picture file is new
        std::map<int, std::string> fingerprints;  // of the scales drawn, when the extension said
        // Whether the pictures at other scales show an older state now.
        bool othersStale = true;
        std::string failure;  // why nothing was drawn; empty on success
    };
    std::vector<Job> jobs;
    std::optional<nlohmann::json> configurations;  // when asked for and they came
    std::string configurationsFailure;
    int timelineRequests = 0;
    int renderRequests = 0;
    DrawingTimes drawingTimes;  // of the pictures this round drew
};

// The picture of a widget at a scale, and its link map (in points, the same at every scale).
std::filesystem::path picturePath(const std::filesystem::path& folder, const std::string& id,
                                  int scale);
std::filesystem::path linksPath(const std::filesystem::path& folder, const std::string& id);

// Carries out a round. Widgets of one kind and family share one timeline request; widgets that
// show the same entry of one kind and family are drawn once per scale, and the others get the
// same file (a hard link). A picture whose fingerprint is the one a widget's file already has is
// neither encoded nor written. `cancelled` stops the round between requests.
//
// With a `helper`, a round of several timelines or pictures shares them out between the two
// processes, which work at once; a round of one asks only `extension`.
RoundOutcome runRound(ExtensionProcess& extension, ExtensionProcess* helper,
                      const RoundInput& input, const std::atomic<bool>& cancelled);

// Seconds since 1970, now.
double secondsNow();

}  // namespace widgetd
