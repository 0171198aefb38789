#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/widgetd/ExtensionProcess.h"
#include "platform/widgetd/HostLog.h"
#include "platform/widgetd/LinkMap.h"
#include "platform/widgetd/Placements.h"
#include "platform/widgetd/RoundThread.h"
#include "platform/widgetd/RoundWork.h"
#include "platform/widgetd/ScaleWants.h"
#include "platform/widgetd/WidgetTimeline.h"

#include <glib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace widgetd {

struct HostOptions {
    std::string extension;  // the extension program, run as `<extension> serve`
    std::chrono::milliseconds requestTimeLimit{10000};
    std::chrono::milliseconds idleExit{30000};  // the extension ends this long after a round
    std::chrono::milliseconds coalesce{20};     // reloads this close together share a round
    double minimumReloadInterval = 60;          // seconds between timelines of one widget
    RenderSettings rendering;
    // The placements file, and the folder of pictures and link maps. The file's folder and the
    // last two folders of the pictures' are the host's own: created where missing and never
    // followed where a link stands in their place.
    std::filesystem::path placements;
    std::filesystem::path pictures;
};

// A request the host refuses: a D-Bus error name below the interface's, and a message.
struct HostError {
    std::string name;  // e.g. "UnknownWidget"
    std::string message;
};

// Further watchers of the host's changes (the HTTP page, the desktop windows), told on the main
// loop after the Events given at construction. Registered watchers must outlive their
// registration.
class WidgetHostObserver {
  public:
    virtual ~WidgetHostObserver() = default;
    virtual void pictureChanged(const std::string& id) = 0;
    virtual void placementsChanged() = 0;
};

// The widget host on the main loop: the placed widgets, their timelines and pictures, and the
// rounds of work that keep them current through one extension process. No D-Bus here.
class WidgetHost {
  public:
    struct Events {
        std::function<void(const std::string& id, const std::string& picture)> pictureChanged;
        std::function<void()> placementsChanged;
        // The extension said anew what it offers (names, descriptions, families).
        std::function<void()> galleryChanged;
    };
    using PlaceAnswer = std::function<void(std::variant<std::string, HostError>)>;
    // A picture file and its link map (JSON); two empty texts for none.
    using Picture = std::pair<std::string, std::string>;
    using PictureAnswer = std::function<void(std::variant<Picture, HostError>)>;

    WidgetHost(HostOptions options, HostLog& log, Events events);
    ~WidgetHost();
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    // Opens the host's folders and reads the placements and the pictures already drawn, and
    // asks for every widget's timeline. Throws PlacementsError when a folder or the placements
    // cannot be used safely (a link where a folder should be, an unreadable file that cannot be
    // set aside).
    void start();

    // Removes what writes of the host cut short left behind (a crash, a kill) in its folders.
    // Only for the one host that serves: another one starting meanwhile would take the files
    // it is writing.
    void removeStaleTemporaries();

    const std::vector<Placement>& placements() const { return placements_; }
    // Answers once the kind and family are known to be offered: the new widget's id.
    void place(const std::string& kind, const std::string& family, PlaceAnswer answer);
    std::optional<HostError> remove(const std::string& id);
    // Changes the widget's family (one its kind is offered in) and draws it again.
    std::optional<HostError> setFamily(const std::string& id, const std::string& family);
    // The refusal setFamily would give, if any, without changing anything.
    std::optional<HostError> canSetFamily(const std::string& id, const std::string& family) const;
    // What the extension said of `kind`: its families (small, medium, large) and its name;
    // nothing while the configurations are not known.
    std::vector<std::string> offeredFamilies(const std::string& kind) const;
    std::string displayName(const std::string& kind) const;
    // Stores where the widget sits on the desktop.
    std::optional<HostError> setPosition(const std::string& id, const DesktopPosition& position);
    void reloadKind(const std::string& kind);
    void reloadAll();
    void invalidateConfigurations();
    // Called once the extension's gallery is known, or could not be had (configurations() then
    // tells): at once when it is known.
    void whenGalleryKnown(std::function<void()> ready);
    // The URL opened by a click at (x, y) points of the widget.
    std::variant<std::string, HostError> click(const std::string& id, double x, double y);
    // The widget's picture at the host's own scale and its link map; empty texts while
    // nothing is drawn.
    std::variant<Picture, HostError> picture(const std::string& id) const;
    // The picture at `scale` or, while it is not drawn at that scale, at the nearest scale it
    // is drawn at (a window shows that until its own comes).
    std::variant<Picture, HostError> picture(const std::string& id, int scale) const;
    // The picture at exactly `scale`, which `wanter` wants from now on: answered once it is
    // drawn at that scale, or with empty texts when the widget cannot be drawn now.
    void pictureAtScale(const std::string& id, int scale, const std::string& wanter,
                        PictureAnswer answer);
    std::optional<HostError> setAppearance(const std::string& appearance);
    // The host's own scale, drawn for every widget.
    std::optional<HostError> setScale(unsigned scale);
    // `wanter` wants the widget (every widget for an empty id) drawn at `scale` too; drawn
    // at once where the widget lacks it.
    std::optional<HostError> wantScale(const std::string& wanter, const std::string& id, int scale);
    // What `wanter` wanted for the widget (empty id: for every widget), or for any widget.
    // Pictures at scales nobody wants any more are left until the widget is drawn anew.
    void dropScales(const std::string& wanter, const std::string& id);
    void dropScales(const std::string& wanter);

    const ExtensionProcess& extension() const { return extension_; }
    const RenderSettings& rendering() const { return options_.rendering; }
    // The extension's gallery (its `configurations` answer); absent until asked and answered.
    const std::optional<nlohmann::json>& configurations() const { return configurations_; }

    void addObserver(WidgetHostObserver& observer) { observers_.push_back(&observer); }
    void removeObserver(WidgetHostObserver& observer) { std::erase(observers_, &observer); }

  private:
    struct Widget {
        Placement placement;
        std::optional<WidgetTimeline> timeline;
        std::optional<std::size_t> shown;
        std::optional<LinkMap> links;
        std::set<int> drawnScales;  // the scales whose pictures show the current state
        std::map<int, std::string> fingerprints;  // of those pictures, when known
        bool needsTimeline = true;
        bool needsDrawing = false;
        bool needsScales = false;       // some wanted scales are not drawn yet
        std::optional<double> retryAt;  // after a failed round
    };
    struct PendingPicture {
        std::string id;
        int scale;
        PictureAnswer answer;
    };
    struct PendingPlace {
        std::string kind;
        std::string family;
        PlaceAnswer answer;
    };

    Widget* find(const std::string& id);
    const Widget* find(const std::string& id) const;
    void requestRound();
    void beginRound();
    void finishRound();
    void apply(RoundOutcome& outcome);
    void answerPlaces();
    void rearmWake();
    void wake();
    void scheduleIdleExit();
    bool hasWork() const;
    bool savePlacements();
    void notifyPicture(const Widget& widget, bool hostScaleDrawn);
    std::set<int> wantedScales(const Widget& widget) const;
    void askForMissingScales();
    void answerPictures();
    void notifyPlacements();

    static gboolean onCoalesced(gpointer host);
    static gboolean onRoundDone(gpointer host);
    static gboolean onWake(gpointer host);
    static gboolean onIdle(gpointer host);

    HostOptions options_;
    HostLog& log_;
    Events events_;
    std::vector<WidgetHostObserver*> observers_;
    // The host's folders, open; the pictures are written and read through the open folder's own
    // path, while their public path is what clients are told.
    foundation::FileDescriptor configFolder_;
    foundation::FileDescriptor picturesFolder_;
    std::filesystem::path picturesThrough_;
    PlacementsFile file_;
    ExtensionProcess extension_;
    // A second one, for rounds with several timelines or pictures: started by the first such
    // round, it ends with the first.
    ExtensionProcess helper_;
    DrawingTimes drawingTimes_;
    std::vector<Placement> placements_;
    std::vector<Widget> widgets_;  // in placement order
    std::optional<nlohmann::json> configurations_;
    bool configurationsWanted_ = false;
    std::vector<PendingPlace> pendingPlaces_;
    std::vector<std::function<void()>> pendingGallery_;
    ScaleWants scaleWants_;
    std::vector<PendingPicture> pendingPictures_;

    RoundThread roundThread_;
    std::atomic<bool> cancelled_{false};
    bool roundRunning_ = false;
    std::atomic<guint> roundDoneSource_{0};
    RoundOutcome roundOutcome_;  // written by the round's thread, read once it said it ended
    int rounds_ = 0;

    guint coalesceSource_ = 0;
    guint wakeSource_ = 0;
    guint idleSource_ = 0;
};

}  // namespace widgetd
