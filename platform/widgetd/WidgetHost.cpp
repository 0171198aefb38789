/*
 * Keeps the placed widgets, their timelines and their pictures up to date, and answers clients
 * about them. Callers and timers only mark what is needed, in flags on each widget and in
 * configurationsWanted_; requestRound then gathers the marks into one round, which beginRound
 * copies out for a worker thread and finishRound applies back on the main thread. Requests that
 * depend on a round wait in pending queues until it ends. start() must run first, since it opens
 * the folders and loads the placements that the other methods work on.
 */
#include "platform/widgetd/WidgetHost.h"

#include "platform/foundation/Data.h"
#include "platform/foundation/UUID.h"
#include "platform/widgetd/OwnFolder.h"
#include "platform/widgetd/Quoted.h"
#include "platform/widgetd/SchemeHandlerAdvice.h"

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <system_error>
#include <utility>

namespace widgetd {
namespace {

// The configurations name families as the extension's platform does.
std::string systemFamily(const std::string& family) {
    if (family == "small") {
        return "systemSmall";
    }
    if (family == "large") {
        return "systemLarge";
    }
    return "systemMedium";
}

// The kinds offered in at least one family, joined for a message.
std::string offeredKinds(const nlohmann::json& configurations) {
    std::string kinds;
    if (configurations.is_array()) {
        for (const auto& configuration : configurations) {
            if (!configuration.is_object()) {
                continue;
            }
            const auto& families = configuration.value("supportedFamilies", nlohmann::json());
            const auto& kind = configuration.value("kind", nlohmann::json());
            // A kind with an empty or missing family list can't be placed, so it doesn't count as
            // offered.
            if (kind.is_string() && families.is_array() && !families.empty()) {
                kinds += (kinds.empty() ? "" : ", ") + kind.get<std::string>();
            }
        }
    }
    return kinds;
}

HostError unknownFamily(const std::string& family) {
    return HostError{"InvalidFamily",
                     "tamanho desconhecido: " + quotedPrefix(family) + " (small, medium ou large)"};
}

// Returns nothing when the kind may be placed in that family, and the refusal to pass on
// otherwise. The checks go from the general to the particular, so that the caller hears the most
// basic obstacle first.
std::optional<HostError> offered(const nlohmann::json& configurations, const std::string& kind,
                                 const std::string& family) {
    // Any other word would read as medium below, and then make the placements file unreadable.
    if (!isFamilyName(family)) {
        return unknownFamily(family);
    }
    const std::string kinds = offeredKinds(configurations);
    // An extension that offers nothing at all has nothing to show yet: its widgets depend on what
    // an application publishes. Clients tell the person what is missing.
    if (kinds.empty()) {
        return HostError{"NothingOffered",
                         "a extensão ainda não oferece nenhum widget: nada foi publicado para "
                         "ela mostrar"};
    }
    if (configurations.is_array()) {
        for (const auto& configuration : configurations) {
            // The first configuration of the kind decides: if it lacks the family, the answer is a
            // refusal and later entries aren't consulted.
            if (!configuration.is_object() || configuration.value("kind", "") != kind) {
                continue;
            }
            const auto& families = configuration.value("supportedFamilies", nlohmann::json());
            if (families.is_array() && std::find(families.begin(), families.end(),
                                                 systemFamily(family)) != families.end()) {
                return std::nullopt;
            }
            return HostError{"UnsupportedFamily", "o widget " + quotedPrefix(kind) +
                                                      " não é oferecido no tamanho " + family};
        }
    }
    return HostError{"UnknownKind", "a extensão não oferece o widget " + quotedPrefix(kind) +
                                        " (oferece: " + kinds + ")"};
}

guint milliseconds(std::chrono::milliseconds duration) {
    // GLib takes an unsigned interval, so a negative duration must become 0 here rather than wrap
    // round to a huge one.
    return static_cast<guint>(std::clamp<std::int64_t>(duration.count(), 0, G_MAXINT));
}

constexpr int largestScale = 3;

// More widgets than any desktop shows: each costs pictures and a rewrite of the placements file,
// so a caller placing in a loop is stopped here.
constexpr std::size_t maximumPlacedWidgets = 100;

HostError tooManyWidgets() {
    return HostError{"TooManyWidgets", "já há " + std::to_string(maximumPlacedWidgets) +
                                           " widgets colocados, o máximo; remova algum antes "
                                           "de colocar outro"};
}
// The host's own scale, that of the bus's GetPicture and PictureChanged, is wanted of every
// widget.
constexpr char hostWanter[] = "host";

std::optional<HostError> checkScale(int scale) {
    if (scale < 1 || scale > largestScale) {
        return HostError{"InvalidArgument",
                         "escala inválida: " + std::to_string(scale) + " (1, 2 ou 3)"};
    }
    return std::nullopt;
}

// Covers the scales a widget can have, drawn or not; files that don't exist are simply passed
// over.
void removePictures(const std::filesystem::path& folder, const std::string& id) {
    std::error_code ignored;
    for (int scale = 1; scale <= largestScale; ++scale) {
        std::filesystem::remove(picturePath(folder, id, scale), ignored);
    }
    std::filesystem::remove(linksPath(folder, id), ignored);
}

std::string formatPoint(double x, double y) {
    char text[64];
    g_snprintf(text, sizeof text, "(%g, %g)", x, y);
    return text;
}

}  // namespace

// The initializers read options_, as the parameter has been moved from. Until start() opens the
// folders, picturesThrough_ and file_ hold the plain paths.
WidgetHost::WidgetHost(HostOptions options, HostLog& log, Events events)
    : options_(std::move(options)),
      log_(log),
      events_(std::move(events)),
      picturesThrough_(options_.pictures),
      file_(options_.placements),
      extension_(options_.extension, options_.requestTimeLimit),
      helper_(options_.extension, options_.requestTimeLimit) {
    scaleWants_.add(hostWanter, "", options_.rendering.scale);
}

// The order matters. The flag lets a running round stop between requests, and the thread is
// stopped before roundDoneSource_ is read because the worker is what sets it. The sources carry a
// bare pointer to this host, so they must be gone before it is. The processes stop last, since a
// round uses them.
WidgetHost::~WidgetHost() {
    cancelled_ = true;
    roundThread_.stop();
    for (guint* source : {&coalesceSource_, &wakeSource_, &idleSource_}) {
        if (*source) {
            g_source_remove(*source);
        }
    }
    if (guint done = roundDoneSource_.exchange(0)) {
        g_source_remove(done);
    }
    extension_.stop();
    helper_.stop();
}

void WidgetHost::start() {
    // Splits the last `ownParts` names off the folder and opens them below the rest. For pictures
    // in C/tavrinel/widgets with 2 parts, `own` grows from "widgets" to "tavrinel/widgets" while
    // `base` shrinks to C. A failure comes back as text and is thrown as PlacementsError.
    auto open = [](const std::filesystem::path& folder, int ownParts) {
        std::filesystem::path base = folder;
        std::filesystem::path own;
        for (int part = 0; part < ownParts; ++part) {
            own = own.empty() ? base.filename() : base.filename() / own;
            base = base.parent_path();
        }
        auto opened = openOwnFolder(base, own);
        if (auto* why = std::get_if<std::string>(&opened)) {
            throw PlacementsError(*why);
        }
        return std::move(std::get<foundation::FileDescriptor>(opened));
    };
    configFolder_ = open(options_.placements.parent_path(), 1);
    picturesFolder_ = open(options_.pictures, 2);
    picturesThrough_ = pathThrough(picturesFolder_);
    // The folder has to be open by now: the file is given its plain path and also the path through
    // the open folder.
    file_ = PlacementsFile(options_.placements,
                           pathThrough(configFolder_) / options_.placements.filename());
    placements_ = file_.load([this](const std::string& notice) { log_.warning(notice); });
    for (const auto& placement : placements_) {
        Widget widget{.placement = placement};
        // The last pictures stay on show, and clickable, until the first round redraws them.
        auto links = foundation::Data::contentsOfFile(linksPath(picturesThrough_, placement.id));
        // Pictures count as drawn only along with a readable link map, and the map is dropped
        // again if no picture is found. So a widget restored here has both or neither.
        if (links && (widget.links = parseLinkMap(links->view()))) {
            for (int scale = 1; scale <= largestScale; ++scale) {
                if (std::filesystem::exists(picturePath(picturesThrough_, placement.id, scale))) {
                    widget.drawnScales.insert(scale);
                }
            }
            if (widget.drawnScales.empty()) {
                widget.links.reset();
            }
        }
        // Left by a host that drew one scale alone, under the widget's bare id.
        std::error_code ignored;
        std::filesystem::remove(picturesThrough_ / (placement.id + ".png"), ignored);
        widgets_.push_back(std::move(widget));
    }
    // The placements are loaded before this first round is asked for, so that it covers all of
    // them.
    log_.write("iniciado com " + std::to_string(placements_.size()) + " widget(s); extensão " +
               options_.extension);
    requestRound();
}

void WidgetHost::removeStaleTemporaries() {
    // The names the host's own writes give their temporaries: a picture or link map's name
    // followed by ".tmp-<pid>", and ".<file>.<16 hex digits>.tmp" for the placements file. This
    // process's own may be in the middle of being written.
    const std::string own = ".tmp-" + std::to_string(getpid());
    const std::regex picture(R"(.+\.tmp-[0-9]+)");
    const std::string placements = "." + options_.placements.filename().string() + ".";
    const std::regex placementsTemporary(R"(\.[^/]+\.[0-9a-f]{16}\.tmp)");
    int removed = 0;
    // Opening "." gives the listing a descriptor of its own, because closedir closes the one it
    // was handed and the host's folder must stay open.
    auto sweep = [&](int folder, const std::function<bool(const std::string&)>& stale) {
        const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* directory = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!directory) {
            if (listing >= 0) {
                ::close(listing);
            }
            return;
        }
        // The names are collected before anything is deleted, since removing entries while readdir
        // walks the folder may change what it returns.
        std::vector<std::string> names;
        while (const dirent* item = ::readdir(directory)) {
            if (stale(item->d_name)) {
                names.emplace_back(item->d_name);
            }
        }
        for (const auto& name : names) {
            // Only files actually removed are counted; one that is already gone or can't be
            // deleted is left out of the log's number.
            removed += ::unlinkat(::dirfd(directory), name.c_str(), 0) == 0 ? 1 : 0;
        }
        ::closedir(directory);
    };
    if (picturesFolder_) {
        sweep(picturesFolder_.get(), [&](const std::string& name) {
            // The suffix compared includes ".tmp-", so process 12 doesn't take a file ending in
            // ".tmp-112" for its own.
            return std::regex_match(name, picture) && !name.ends_with(own);
        });
    }
    if (configFolder_) {
        sweep(configFolder_.get(), [&](const std::string& name) {
            // The prefix ties the match to this placements file, for example ".widgets.json.", and
            // the pattern checks the digits and the ending; other hidden files in the folder stay.
            return name.starts_with(placements) && std::regex_match(name, placementsTemporary);
        });
    }
    if (removed > 0) {
        log_.write("removi " + std::to_string(removed) +
                   " arquivo(s) temporário(s) deixado(s) por uma gravação interrompida");
    }
}

// The pointer leads into widgets_ and is good only until a widget is added or removed. Null means
// the id isn't placed.
WidgetHost::Widget* WidgetHost::find(const std::string& id) {
    for (auto& widget : widgets_) {
        if (widget.placement.id == id) {
            return &widget;
        }
    }
    return nullptr;
}

const WidgetHost::Widget* WidgetHost::find(const std::string& id) const {
    // Casting const away is sound because the other overload changes nothing; the result is const
    // again on return.
    return const_cast<WidgetHost*>(this)->find(id);
}

// On false the file doesn't hold the change, and callers undo theirs in memory so that both keep
// agreeing.
bool WidgetHost::savePlacements() {
    if (file_.save(placements_)) {
        return true;
    }
    log_.error("não consegui gravar " + file_.path().string());
    return false;
}

// The bus hears of the host's own scale; the watchers, which want other scales too, of any.
void WidgetHost::notifyPicture(const Widget& widget, bool hostScaleDrawn) {
    const std::string id = widget.placement.id;
    if (events_.pictureChanged && hostScaleDrawn) {
        // The path given out is built on options_.pictures, whereas the host's own file access
        // goes through picturesThrough_.
        events_.pictureChanged(
            id, picturePath(options_.pictures, id, options_.rendering.scale).string());
    }
    // The loop runs over a copy, so an observer that registers or unregisters during the call
    // doesn't invalidate the iteration.
    for (auto* observer : std::vector(observers_)) {
        observer->pictureChanged(id);
    }
}

void WidgetHost::notifyPlacements() {
    if (events_.placementsChanged) {
        events_.placementsChanged();
    }
    for (auto* observer : std::vector(observers_)) {
        observer->placementsChanged();
    }
}

// The answer may come within this call or after a round. A wrong family or a full desktop is
// refused at once; otherwise the request is queued, and it is answered now only if the
// configurations are already known.
void WidgetHost::place(const std::string& kind, const std::string& family, PlaceAnswer answer) {
    if (!isFamilyName(family)) {
        answer(unknownFamily(family));
        return;
    }
    if (placements_.size() >= maximumPlacedWidgets) {
        answer(tooManyWidgets());
        return;
    }
    pendingPlaces_.push_back({kind, family, std::move(answer)});
    if (configurations_) {
        answerPlaces();
    } else {
        configurationsWanted_ = true;
        requestRound();
    }
}

void WidgetHost::answerPlaces() {
    // The queue is emptied before any answer is given, so a place() made from inside an answer
    // joins a new queue and doesn't disturb this loop.
    auto pending = std::move(pendingPlaces_);
    pendingPlaces_.clear();
    bool placed = false;
    for (auto& request : pending) {
        // Reached without configurations when the round that was to bring them failed; waiting on
        // would leave the caller without an answer.
        if (!configurations_) {
            request.answer(HostError{"ExtensionFailed",
                                     "a extensão não disse que widgets oferece; veja o log"});
            continue;
        }
        if (auto refused = offered(*configurations_, request.kind, request.family)) {
            request.answer(*refused);
            continue;
        }
        // Calls that waited together for the configurations may pass the limit only now.
        if (placements_.size() >= maximumPlacedWidgets) {
            request.answer(tooManyWidgets());
            continue;
        }
        auto uuid = foundation::UUID::random();
        if (!uuid) {
            request.answer(HostError{"Failed", "sem números aleatórios para o id"});
            continue;
        }
        Placement placement{uuid->uuidString(), request.kind, request.family, std::nullopt};
        // The file is written from placements_, so the placement goes in first and is taken out if
        // the write fails. Only a saved one gets a Widget and an id in the answer.
        placements_.push_back(placement);
        if (!savePlacements()) {
            placements_.pop_back();
            request.answer(HostError{"Failed", "não consegui gravar " + file_.path().string()});
            continue;
        }
        widgets_.push_back(Widget{.placement = placement});
        log_.write("colocado " + placement.id + ": " + placement.kind + " " + placement.family);
        placed = true;
        request.answer(placement.id);
    }
    // A whole batch makes one notification and one round, however many were placed.
    if (placed) {
        notifyPlacements();
        requestRound();
    }
}

std::optional<HostError> WidgetHost::remove(const std::string& id) {
    auto placement = std::find_if(placements_.begin(), placements_.end(),
                                  [&](const Placement& p) { return p.id == id; });
    if (placement == placements_.end()) {
        return HostError{"UnknownWidget", "não há widget com o id " + quotedPrefix(id)};
    }
    // Copied before the erase, for putting it back if saving fails and for the log line at the
    // end.
    Placement removed = *placement;
    // Erase returns the position of the next element, so inserting there restores the original
    // order.
    auto position = placements_.erase(placement);
    if (!savePlacements()) {
        placements_.insert(position, removed);
        return HostError{"Failed", "não consegui gravar " + file_.path().string()};
    }
    // Only after the save do the widget, its files and the scales wanted for it go, as these can't
    // be undone.
    std::erase_if(widgets_, [&](const Widget& widget) { return widget.placement.id == id; });
    removePictures(picturesThrough_, id);
    scaleWants_.forgetWidget(id);
    // Picture requests waiting for this widget are answered with UnknownWidget now rather than at
    // the end of some later round.
    answerPictures();
    log_.write("removido " + id + ": " + removed.kind + " " + removed.family);
    notifyPlacements();
    // The wake timer may have been set for this widget's date, so it is worked out again from the
    // rest.
    rearmWake();
    return std::nullopt;
}

// Makes the checks of setFamily without changing anything, so a caller can learn beforehand
// whether the change would be refused. Naming the family the widget already has is also checked
// against the configurations.
std::optional<HostError> WidgetHost::canSetFamily(const std::string& id,
                                                  const std::string& family) const {
    auto placement = std::find_if(placements_.begin(), placements_.end(),
                                  [&](const Placement& p) { return p.id == id; });
    if (placement == placements_.end()) {
        return HostError{"UnknownWidget", "não há widget com o id " + quotedPrefix(id)};
    }
    if (!isFamilyName(family)) {
        return HostError{"InvalidFamily",
                         "tamanho desconhecido: " + family + " (small, medium ou large)"};
    }
    if (!configurations_) {
        return HostError{"ExtensionFailed", "a extensão não disse que widgets oferece; veja o log"};
    }
    return offered(*configurations_, placement->kind, family);
}

std::optional<HostError> WidgetHost::setFamily(const std::string& id, const std::string& family) {
    if (auto refused = canSetFamily(id, family)) {
        return refused;
    }
    auto placement = std::find_if(placements_.begin(), placements_.end(),
                                  [&](const Placement& p) { return p.id == id; });
    // Same family: success without a write, a notification or a round.
    if (placement->family == family) {
        return std::nullopt;
    }
    std::string before = placement->family;
    placement->family = family;
    if (!savePlacements()) {
        placement->family = before;
        return HostError{"Failed", "não consegui gravar " + file_.path().string()};
    }
    // The placement is held twice, in placements_ for the file and in the widget for the rounds,
    // and both must change. A new timeline is needed because timelines are shared by kind and
    // family, so the old one belongs to the former size.
    if (Widget* widget = find(id)) {
        widget->placement.family = family;
        widget->needsTimeline = true;
    }
    log_.write("widget " + id + " agora " + family);
    notifyPlacements();
    requestRound();
    return std::nullopt;
}

std::vector<std::string> WidgetHost::offeredFamilies(const std::string& kind) const {
    std::vector<std::string> families;
    if (configurations_) {
        for (const char* family : {"small", "medium", "large"}) {
            // offered() returns the refusal, so an empty result means the family can be used.
            // Without configurations the list is empty.
            if (!offered(*configurations_, kind, family)) {
                families.emplace_back(family);
            }
        }
    }
    return families;
}

// An empty string covers three cases alike: configurations not known yet, a kind they don't list,
// and a name that isn't text.
std::string WidgetHost::displayName(const std::string& kind) const {
    if (configurations_ && configurations_->is_array()) {
        for (const auto& configuration : *configurations_) {
            if (configuration.is_object() && configuration.value("kind", "") == kind) {
                auto name = configuration.value("displayName", nlohmann::json());
                return name.is_string() ? name.get<std::string>() : "";
            }
        }
    }
    return "";
}

std::optional<HostError> WidgetHost::setPosition(const std::string& id,
                                                 const DesktopPosition& position) {
    auto placement = std::find_if(placements_.begin(), placements_.end(),
                                  [&](const Placement& p) { return p.id == id; });
    if (placement == placements_.end()) {
        return HostError{"UnknownWidget", "não há widget com o id " + quotedPrefix(id)};
    }
    // An unchanged position costs no write of the placements file.
    if (placement->position == position) {
        return std::nullopt;
    }
    auto before = placement->position;
    placement->position = position;
    if (!savePlacements()) {
        placement->position = before;
        return HostError{"Failed", "não consegui gravar " + file_.path().string()};
    }
    // The position doesn't enter the picture, so there is no round, and placementsChanged isn't
    // sent either.
    if (Widget* widget = find(id)) {
        widget->placement.position = position;
    }
    return std::nullopt;
}

// Marks the kind's widgets for a new timeline; a kind that isn't placed starts no round.
void WidgetHost::reloadKind(const std::string& kind) {
    bool any = false;
    for (auto& widget : widgets_) {
        if (widget.placement.kind == kind) {
            widget.needsTimeline = true;
            any = true;
        }
    }
    if (any) {
        requestRound();
    }
}

void WidgetHost::reloadAll() {
    for (auto& widget : widgets_) {
        widget.needsTimeline = true;
    }
    requestRound();
}

void WidgetHost::invalidateConfigurations() {
    // Until the next round ends, place() queues its requests and canSetFamily() refuses, as
    // neither can tell what is offered.
    configurations_.reset();
    configurationsWanted_ = true;
    requestRound();
}

// Calls `ready` at once if the configurations are known, otherwise after the round that asks for
// them. That round may have failed, so `ready` must not assume they are there.
void WidgetHost::whenGalleryKnown(std::function<void()> ready) {
    if (configurations_) {
        ready();
        return;
    }
    pendingGallery_.push_back(std::move(ready));
    configurationsWanted_ = true;
    requestRound();
}

// Opens what lies under a point of the widget and returns the address opened. The point is in
// points, not pixels, so it means the same at every scale.
std::variant<std::string, HostError> WidgetHost::click(const std::string& id, double x, double y) {
    const Widget* widget = find(id);
    if (!widget) {
        return HostError{"UnknownWidget", "não há widget com o id " + quotedPrefix(id)};
    }
    if (!widget->links) {
        return HostError{"NotDrawn", "o widget " + quotedPrefix(id) + " ainda não foi desenhado"};
    }
    auto url = widget->links->resolve(x, y);
    if (!url) {
        return HostError{"NoLink", "nada para abrir em " + formatPoint(x, y) + " no widget " + id};
    }
    // The address comes from the extension's link map, so it is checked before the desktop is
    // asked to open it; anything but a widget deep link is logged and refused.
    if (!isWidgetDeepLink(*url)) {
        log_.warning("recusei abrir " + quotedPrefix(*url) + " (widget " + id +
                     "): só links tavrinel://widget");
        return HostError{"LinkRefused", "o widget pediu um link que não é tavrinel://widget/…: " +
                                            quotedPrefix(*url)};
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url->c_str(), nullptr, &error)) {
        std::string message = error ? error->message : "erro desconhecido";
        // No handler of the scheme at all: say what would give it one.
        const std::string scheme = url->substr(0, url->find(':'));
        // The returned handler is a reference owned here and must be released. If there is one,
        // the launch failed for another reason and the advice about installing would mislead.
        if (GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str())) {
            g_object_unref(handler);
        } else {
            message += " (" + schemeHandlerAdvice(scheme) + ")";
        }
        // The text was copied into `message` above, so the error can be freed here.
        g_clear_error(&error);
        log_.warning("não consegui abrir " + *url + ": " + message);
        return HostError{"LaunchFailed", "não consegui abrir " + *url + ": " + message};
    }
    log_.write("aberto " + *url + " (widget " + id + " em " + formatPoint(x, y) + ")");
    return *url;
}

std::variant<WidgetHost::Picture, HostError> WidgetHost::picture(const std::string& id) const {
    return picture(id, options_.rendering.scale);
}

std::variant<WidgetHost::Picture, HostError> WidgetHost::picture(const std::string& id,
                                                                 int scale) const {
    const Widget* widget = find(id);
    if (!widget) {
        return HostError{"UnknownWidget", "não há widget com o id " + quotedPrefix(id)};
    }
    if (widget->drawnScales.empty()) {
        // A known widget with nothing drawn is not an error: it gives an empty Picture.
        return Picture{};
    }
    // The nearest scale drawn, the larger one of two as near: shrunk rather than enlarged.
    int nearest = *widget->drawnScales.begin();
    // The set runs upwards and the comparison accepts equals, so the later, larger scale wins a
    // tie. With 1 and 3 drawn and 2 asked for, both are 1 away and 3 is chosen.
    for (int drawn : widget->drawnScales) {
        if (std::abs(drawn - scale) <= std::abs(nearest - scale)) {
            nearest = drawn;
        }
    }
    auto links = foundation::Data::contentsOfFile(linksPath(picturesThrough_, id));
    return Picture{picturePath(options_.pictures, id, nearest).string(),
                   links ? std::string(links->view()) : ""};
}

// Registers the scale as wanted and answers once a picture at exactly that scale exists. The want
// outlasts the answer, so later rounds keep drawing this scale until it is dropped.
void WidgetHost::pictureAtScale(const std::string& id, int scale, const std::string& wanter,
                                PictureAnswer answer) {
    // wantScale() takes an empty id to mean every widget, which makes no sense for one picture, so
    // it is refused here.
    if (id.empty()) {
        answer(HostError{"UnknownWidget", "não há widget com o id vazio"});
        return;
    }
    if (auto refused = wantScale(wanter, id, scale)) {
        answer(*refused);
        return;
    }
    pendingPictures_.push_back({id, scale, std::move(answer)});
    answerPictures();
}

// Answers the pictures asked for that are drawn now, or that no round is coming to draw.
void WidgetHost::answerPictures() {
    // Moved out first, because requests that must go on waiting are put back into pendingPictures_
    // during the loop.
    auto pending = std::move(pendingPictures_);
    pendingPictures_.clear();
    for (auto& request : pending) {
        const Widget* widget = find(request.id);
        if (!widget) {
            request.answer(
                HostError{"UnknownWidget", "não há widget com o id " + quotedPrefix(request.id)});
        } else if (widget->drawnScales.contains(request.scale)) {
            // The scale is drawn, so picture() finds it at distance 0 and returns that very one.
            request.answer(picture(request.id, request.scale));
        } else if (roundRunning_ || widget->needsTimeline || widget->needsDrawing ||
                   widget->needsScales) {
            pendingPictures_.push_back(std::move(request));
        } else {
            // The scale is missing, no round is running and the widget has no work marked, as
            // after a failed drawing. An empty Picture ends the wait.
            request.answer(Picture{});
        }
    }
}

std::optional<HostError> WidgetHost::setAppearance(const std::string& appearance) {
    if (appearance != "light" && appearance != "dark") {
        return HostError{"InvalidArgument", "aparência desconhecida: " + quotedPrefix(appearance) +
                                                " (light ou dark)"};
    }
    // Only the drawing depends on the appearance, so the timelines are kept and the current
    // entries drawn again. Setting the same appearance does nothing.
    if (appearance != options_.rendering.appearance) {
        options_.rendering.appearance = appearance;
        for (auto& widget : widgets_) {
            widget.needsDrawing = true;
        }
        requestRound();
        // The gallery's previews are drawn in the widgets' appearance.
        if (events_.galleryChanged) {
            events_.galleryChanged();
        }
    }
    return std::nullopt;
}

std::optional<HostError> WidgetHost::setScale(unsigned scale) {
    // Cutting the number to 1000 before the cast keeps a huge unsigned value from turning
    // negative; 4294967295 is checked as 1000 and refused.
    if (auto refused = checkScale(static_cast<int>(std::min(scale, 1000u)))) {
        return refused;
    }
    options_.rendering.scale = static_cast<int>(scale);
    // The old want goes first, or the former scale would still be drawn for every widget. Wants of
    // others for that scale are unaffected.
    scaleWants_.drop(hostWanter, "");
    scaleWants_.add(hostWanter, "", options_.rendering.scale);
    askForMissingScales();
    return std::nullopt;
}

std::optional<HostError> WidgetHost::wantScale(const std::string& wanter, const std::string& id,
                                               int scale) {
    if (auto refused = checkScale(scale)) {
        return refused;
    }
    // An empty id passes, as it asks for the scale on every widget. Repeating a want changes
    // nothing, since wants are kept in a set.
    if (!id.empty() && !find(id)) {
        return HostError{"UnknownWidget", "não há widget com o id " + quotedPrefix(id)};
    }
    scaleWants_.add(wanter, id, scale);
    askForMissingScales();
    return std::nullopt;
}

// Only the want goes. Pictures at that scale stay on disk and on offer until a later round makes
// them stale and apply() deletes them.
void WidgetHost::dropScales(const std::string& wanter, const std::string& id) {
    scaleWants_.drop(wanter, id);
}

void WidgetHost::dropScales(const std::string& wanter) {
    scaleWants_.dropWanter(wanter);
}

std::set<int> WidgetHost::wantedScales(const Widget& widget) const {
    return scaleWants_.scalesFor(widget.placement.id);
}

// Only the scales a drawn widget lacks: a widget not drawn yet gets all it wants when it is.
void WidgetHost::askForMissingScales() {
    bool any = false;
    for (auto& widget : widgets_) {
        // Without a timeline and a shown entry there is nothing a missing scale could be matched
        // to; the widget's first drawing covers its wanted scales anyway.
        if (!widget.timeline || !widget.shown || widget.drawnScales.empty()) {
            continue;
        }
        for (int scale : wantedScales(widget)) {
            if (!widget.drawnScales.contains(scale)) {
                widget.needsScales = true;
                any = true;
            }
        }
    }
    if (any) {
        requestRound();
    }
}

// True when a round would have something to do. Marks set while a round runs count too, which is
// how finishRound knows that another is needed.
bool WidgetHost::hasWork() const {
    if (configurationsWanted_) {
        return true;
    }
    return std::any_of(widgets_.begin(), widgets_.end(), [](const Widget& widget) {
        return widget.needsTimeline || widget.needsDrawing || widget.needsScales;
    });
}

// Requests arriving close together wait a moment and share one round; those arriving during a
// round make one more round after it.
void WidgetHost::requestRound() {
    // Returning loses nothing: the marks stay set until beginRound reads them, and finishRound
    // asks for another round if any are left.
    if (roundRunning_ || coalesceSource_) {
        return;
    }
    coalesceSource_ =
        g_timeout_add(milliseconds(options_.coalesce), &WidgetHost::onCoalesced, this);
}

gboolean WidgetHost::onCoalesced(gpointer data) {
    auto* host = static_cast<WidgetHost*>(data);
    // The source ends with this call, so its id is cleared first; a leftover one would make
    // requestRound believe a round is already on its way.
    host->coalesceSource_ = 0;
    host->beginRound();
    return G_SOURCE_REMOVE;
}

void WidgetHost::beginRound() {
    // The work can vanish during the short wait, for instance when the only marked widget is
    // removed. The wake timer is then set again, since no round will do it.
    if (!hasWork()) {
        rearmWake();
        return;
    }
    // The worker gets copies of all it needs, so the main thread may change widgets_ and the
    // options while the round runs.
    RoundInput input{.fetchConfigurations = configurationsWanted_,
                     .settings = options_.rendering,
                     .drawingTimes = drawingTimes_,
                     .pictures = picturesThrough_};
    // Cleared at the start and not at the end, so that a wish voiced during the round is seen as
    // new and gets a round of its own.
    configurationsWanted_ = false;
    for (auto& widget : widgets_) {
        const bool drawing = widget.needsDrawing || widget.needsScales;
        RoundInput::Job job{widget.placement, std::nullopt, wantedScales(widget),
                            std::nullopt,     {},           widget.links};
        for (int scale : widget.drawnScales) {
            // Only fingerprints of pictures that exist are passed on; one for a missing file could
            // make the round leave out a picture that is needed.
            if (auto found = widget.fingerprints.find(scale); found != widget.fingerprints.end()) {
                job.fingerprints.insert(*found);
            }
        }
        // Drawing needs a timeline, so a widget without one asks for it even if only a redraw was
        // marked, as when the appearance changes before the first timeline arrives.
        if (widget.needsTimeline || (drawing && !widget.timeline)) {
            input.jobs.push_back(std::move(job));
        } else if (drawing) {
            job.timeline = widget.timeline;
            // Given only when scales alone are missing. With scale 2 drawn and 1 and 2 wanted, the
            // round can draw just 1 while the entry is still current; a changed appearance needs
            // all scales again.
            if (!widget.needsDrawing && widget.shown) {
                job.shown = RoundInput::Job::Shown{*widget.shown, widget.drawnScales};
            }
            input.jobs.push_back(std::move(job));
        }
        // As with the configurations, marks set from here on belong to the next round.
        widget.needsTimeline = widget.needsDrawing = widget.needsScales = false;
    }
    // The idle timer would stop the processes that this round is about to use.
    if (idleSource_) {
        g_source_remove(idleSource_);
        idleSource_ = 0;
    }
    roundRunning_ = true;
    ++rounds_;
    // The worker stores its result before it adds the idle source, and the result is picked up on
    // the main thread by finishRound. Widgets are not touched from here.
    roundThread_.run([this, input = std::move(input)] {
        roundOutcome_ = runRound(extension_, &helper_, input, cancelled_);
        roundDoneSource_ = g_idle_add(&WidgetHost::onRoundDone, this);
    });
}

gboolean WidgetHost::onRoundDone(gpointer data) {
    auto* host = static_cast<WidgetHost*>(data);
    host->roundDoneSource_ = 0;
    host->finishRound();
    return G_SOURCE_REMOVE;
}

void WidgetHost::finishRound() {
    // Comes first because requestRound and rearmWake do nothing while it is true. The outcome is
    // applied before any waiting request is answered, so that answers reflect this round.
    roundRunning_ = false;
    RoundOutcome outcome = std::move(roundOutcome_);
    roundOutcome_ = {};
    apply(outcome);
    // Scales wanted while the round ran (a front end connecting) were not drawn by it.
    askForMissingScales();
    // If configurations were asked for again while the round ran, another round will fetch them,
    // and those waiting are answered after that one.
    if (!pendingPlaces_.empty() && !configurationsWanted_) {
        answerPlaces();
    }
    if (!pendingGallery_.empty() && !configurationsWanted_) {
        // The list is swapped for an empty one, so a callback that registers again waits for a
        // later round and doesn't alter this loop.
        for (auto& ready : std::exchange(pendingGallery_, {})) {
            ready();
        }
    }
    answerPictures();
    scheduleIdleExit();
    rearmWake();
    // Picks up the marks set during the round, by callers or by the answers just given.
    if (hasWork()) {
        requestRound();
    }
}

void WidgetHost::apply(RoundOutcome& outcome) {
    int drawn = 0;
    int failed = 0;
    if (outcome.configurations) {
        // The kinds' names and families are part of what front ends read of the placements.
        const bool news = configurations_ != outcome.configurations;
        configurations_ = std::move(outcome.configurations);
        if (news && !placements_.empty()) {
            notifyPlacements();
        }
        if (events_.galleryChanged) {
            events_.galleryChanged();
        }
    } else if (!outcome.configurationsFailure.empty()) {
        log_.warning("não obtive as configurações: " + outcome.configurationsFailure);
    }
    // Only the times of pictures drawn in this round are replaced; the others keep their last
    // value for ordering later rounds.
    for (auto& [key, seconds] : outcome.drawingTimes) {
        drawingTimes_[key] = seconds;
    }
    const double now = secondsNow();
    for (auto& job : outcome.jobs) {
        Widget* widget = find(job.id);
        if (!widget) {
            // Removed while the round ran: its files go with it.
            removePictures(picturesThrough_, job.id);
            continue;
        }
        // A new timeline is kept even if its drawing then failed, so it isn't lost with the
        // picture.
        if (job.newTimeline) {
            widget->timeline = std::move(job.newTimeline);
        }
        if (!job.failure.empty()) {
            // A file replaced before the failure no longer shows what its fingerprint says.
            for (int scale : job.changed) {
                widget->fingerprints.erase(scale);
            }
            ++failed;
            // The shown entry and the drawn scales stay as they were. The retry waits for the
            // minimum reload interval, so a widget that keeps failing doesn't cause round after
            // round.
            widget->retryAt = now + options_.minimumReloadInterval;
            log_.warning("widget " + job.id + " (" + widget->placement.kind +
                         "): fica a última imagem boa; " + job.failure);
            continue;
        }
        widget->retryAt.reset();
        widget->shown = job.shown;
        if (job.links) {
            widget->links = std::move(job.links);
        }
        if (job.othersStale) {
            // Pictures of an older state at scales nobody asked for this time go.
            for (int scale : widget->drawnScales) {
                if (!job.scales.contains(scale)) {
                    std::error_code ignored;
                    std::filesystem::remove(picturePath(picturesThrough_, job.id, scale), ignored);
                }
            }
            // With 1 and 2 drawn before and only 2 in this job, the picture at 1 is deleted and 2
            // remains. In the other branch, 2 drawn before and 1 added now leaves both.
            widget->drawnScales = job.scales;
            widget->fingerprints.clear();
        } else {
            widget->drawnScales.insert(job.scales.begin(), job.scales.end());
        }
        // std::map::merge keeps entries that already exist, so the old fingerprints must go first.
        // A scale drawn without a new fingerprint then has none, and is written afresh next time.
        for (int scale : job.scales) {
            widget->fingerprints.erase(scale);
        }
        widget->fingerprints.merge(job.fingerprints);
        // A picture that came out as it was is no news.
        if (!job.changed.empty()) {
            ++drawn;
            notifyPicture(*widget, job.changed.contains(options_.rendering.scale));
        }
    }
    log_.debug("rodada " + std::to_string(rounds_) + ": " +
               std::to_string(outcome.timelineRequests) + " linha(s) do tempo, " +
               std::to_string(outcome.renderRequests) + " desenho(s), " + std::to_string(drawn) +
               " imagem(ns) nova(s), " + std::to_string(failed) + " falha(s)");
}

// Restarts the countdown after each round, after which the extension's processes are stopped; the
// host itself keeps running. A time of 0 or less stops them right away.
void WidgetHost::scheduleIdleExit() {
    if (idleSource_) {
        g_source_remove(idleSource_);
        idleSource_ = 0;
    }
    if (options_.idleExit.count() <= 0) {
        extension_.stop();
        helper_.stop();
        return;
    }
    idleSource_ = g_timeout_add(milliseconds(options_.idleExit), &WidgetHost::onIdle, this);
}

gboolean WidgetHost::onIdle(gpointer data) {
    auto* host = static_cast<WidgetHost*>(data);
    host->idleSource_ = 0;
    // A round may be using the processes; its end starts a new countdown.
    if (!host->roundRunning_) {
        host->extension_.stop();
        host->helper_.stop();
    }
    return G_SOURCE_REMOVE;
}

// One timer, for the earliest moment any widget needs work: nothing wakes the host in between.
void WidgetHost::rearmWake() {
    if (wakeSource_) {
        g_source_remove(wakeSource_);
        wakeSource_ = 0;
    }
    if (roundRunning_) {
        return;  // the round's end arms it with what the round brought
    }
    const double now = secondsNow();
    std::optional<double> earliest;
    // Keeps the earlier of two dates and passes over absent ones, so a widget with nothing due
    // doesn't affect the timer.
    auto consider = [&](std::optional<double> date) {
        if (date && (!earliest || *date < *earliest)) {
            earliest = date;
        }
    };
    for (const auto& widget : widgets_) {
        // After a failure the retry decides when to ask again, not the old timeline's policy.
        if (widget.retryAt) {
            consider(widget.retryAt);
        } else if (widget.timeline) {
            consider(widget.timeline->reloadDate(options_.minimumReloadInterval));
        }
        if (widget.timeline) {
            consider(widget.timeline->nextEntryDate(now));
        }
    }
    if (!earliest) {
        return;
    }
    // A date already past gives 0 and fires at once instead of becoming a negative delay.
    double delay = std::max(0.0, (*earliest - now) * 1000.0);
    // Rounded up, so 0.3 ms becomes 1 and the timer doesn't aim before the date. A delay beyond
    // G_MAXINT, about 24.8 days, is cut; wake() then finds nothing due and arms the timer again.
    auto ms = static_cast<guint>(std::min<double>(std::ceil(delay), G_MAXINT));
    wakeSource_ = g_timeout_add(ms, &WidgetHost::onWake, this);
}

gboolean WidgetHost::onWake(gpointer data) {
    auto* host = static_cast<WidgetHost*>(data);
    host->wakeSource_ = 0;
    host->wake();
    return G_SOURCE_REMOVE;
}

// Turns dates that have come into marks: a due retry or reload asks for a new timeline, and a
// changed current entry only for a drawing.
void WidgetHost::wake() {
    if (roundRunning_) {
        return;
    }
    // A little slack: the timer may fire a hair before the date it was armed for.
    const double now = secondsNow() + 0.002;
    for (auto& widget : widgets_) {
        if (widget.retryAt) {
            if (*widget.retryAt <= now) {
                widget.retryAt.reset();
                widget.needsTimeline = true;
            }
            // While a retry is pending, neither the reload date nor a change of entry is looked
            // at.
            continue;
        }
        if (!widget.timeline) {
            continue;
        }
        auto reload = widget.timeline->reloadDate(options_.minimumReloadInterval);
        // Reloading goes before redrawing, because a round that brings a new timeline draws its
        // current entry as well.
        if (reload && *reload <= now) {
            widget.needsTimeline = true;
        } else if (widget.shown != widget.timeline->current(now)) {
            widget.needsDrawing = true;
        }
    }
    if (hasWork()) {
        requestRound();
    } else {
        // Nothing was due after all, and as no round follows whose end would arm the timer, it is
        // done here.
        rearmWake();
    }
}

}  // namespace widgetd
