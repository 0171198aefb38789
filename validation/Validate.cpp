/*
 * Builds the report from the container inwards: the root folder, the index file, the widgets
 * folder, the index's contents, then the content file of each placed plugin. validate() creates
 * all the slot reports first, so that later steps can reach them by position and an early return
 * still leaves a full list. A failure in an outer stage is recorded once for the whole report, and
 * markSlotsEmpty then gives every slot its note. checkIndex settles which entry owns which slot
 * before checkPlacedPlugin reads any content.
 */
#include "validation/Validate.h"

#include "store/RecordReader.h"
#include "store/Store.h"
#include "store/WidgetsFolder.h"
#include "timeline/Slot.h"
#include "validation/Checks.h"

#include <array>
#include <filesystem>
#include <optional>

namespace tavrinel::validation {
namespace {

// Both bounds are inclusive. Slot n sits at index n - firstSlot in report.slots and in `placed`,
// so slot 8 is at index 7.
constexpr std::int64_t firstSlot = 1;
constexpr std::int64_t lastSlot = 8;
constexpr char emptySlotMessage[] =
    "nenhum plugin neste slot: o widget diz que o plugin foi removido";

// Joins the reader's reason to what it means for the widget, and passes on the pointer, line and
// column so that the author can find the spot.
Finding unreadable(const std::string& file, const ReadFault& why, const std::string& outcome) {
    return {Severity::error, file, why.pointer, why.message + ": " + outcome, why.line, why.column};
}

// The bytes of a file of the widgets folder, or a finding that says why there are none. The
// folder's own confined open decides, as it does for the widgets.
// A missing file is how the widgets find a plugin whose host has not published yet: a state of
// its own, not a broken file, unless nothing at all can be shown without it.
std::optional<foundation::Data> readFile(const WidgetsFolder& widgets, const std::string& name,
                                         Severity missing, const std::string& outcome,
                                         std::vector<Finding>& out) {
    // `missing` grades only this case. A file that opens but cannot be read is an error whatever
    // the caller passed.
    auto file = widgets.openItem(name);
    if (!file) {
        out.push_back({missing, widgetsPath(name), "",
                       "o arquivo não existe (ou fica fora de widgets/): " + outcome});
        return std::nullopt;
    }
    auto bytes = foundation::Data::contentsOfOpenFile(file.get(), maxJsonFileSize);
    // After adding its finding this falls through and returns the empty optional, so callers have
    // one test for both failures.
    if (!bytes) {
        out.push_back({Severity::error, widgetsPath(name), "",
                       "o arquivo não pôde ser lido (não é um arquivo comum, ou passa de 16 MB): " +
                           outcome});
    }
    return bytes;
}

// What every slot shows while no index can be read: no plugin, as for a slot no entry claims.
void markSlotsEmpty(Report& report) {
    for (auto& slot : report.slots) {
        slot.findings.push_back({Severity::info, widgetsPath("index.json"), "", emptySlotMessage});
    }
}

// Nothing published yet is the state of every fresh installation, not a broken file: said once,
// with what the host application has to write and where.
Finding nothingPublished(const std::filesystem::path& root) {
    return {Severity::error, widgetsPath("index.json"), "",
            "nenhum plugin publicou nada ainda: o aplicativo hospedeiro deve escrever " +
                (root / "widgets" / "index.json").string() +
                " (cada plugin com o seu slot) e, ao lado, um arquivo de conteúdo por plugin "
                "(widgets/<plugin>.json)"};
}

// symlink_status does not follow links, so a dangling link counts as present and goes on to the
// folder's own open instead of being taken for a fresh installation. With the error_code overload,
// a path that cannot be examined counts as absent and nothing is thrown.
bool isPresent(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

void checkPlacedPlugin(const PluginInfo& info, const std::string& at, const WidgetsFolder& widgets,
                       Widgets& drawn, SlotReport& slot) {
    const std::string name = info.id + ".json";
    const std::string closed = "o widget mostra \"Tavrinel fechado\"";
    auto bytes = readFile(widgets, name, Severity::warning, closed, slot.findings);
    if (!bytes) {
        return;
    }
    ReadFault why;
    auto content = readWidgetContent(bytes->view(), why);
    // The checks below all need a parsed content, so a syntax or member fault is the last finding
    // for this slot.
    if (!content) {
        slot.findings.push_back(unreadable(widgetsPath(name), why, closed));
        return;
    }
    checkContent(info, *content, widgets, slot.findings);
    checkAccentContrast(info, at, *content, slot.findings);
    checkTextCuts(slot.slot, *content, widgetsPath(name), drawn, slot.findings);
}

void checkIndex(const Index& index, const WidgetsFolder& widgets, Report& report) {
    const std::string file = widgetsPath("index.json");
    // For each slot, the position in the index of the entry that owns it. It names the owner to a
    // later claimant and leads the second loop back to the entry.
    std::array<std::optional<std::size_t>, lastSlot - firstSlot + 1> placed{};
    for (std::size_t i = 0; i < index.plugins.size(); ++i) {
        const PluginInfo& info = index.plugins[i];
        const std::string at = "/plugins/" + std::to_string(i);
        const std::string who = "\"" + info.id + "\"";
        if (!info.slot) {
            report.findings.push_back(
                {Severity::warning, file, at, "sem \"slot\": " + who + " não ocupa nenhum widget"});
            continue;
        }
        // Has to come before the subtraction below: slot 0 would give -1, which becomes a huge
        // std::size_t and reads far outside both lists.
        if (*info.slot < firstSlot || *info.slot > lastSlot) {
            report.findings.push_back({Severity::warning, file, at + "/slot",
                                       "o slot " + std::to_string(*info.slot) +
                                           " fica fora de 1 a 8: " + who +
                                           " não ocupa nenhum widget"});
            continue;
        }
        auto& first = placed[static_cast<std::size_t>(*info.slot - firstSlot)];
        SlotReport& slot = report.slots[static_cast<std::size_t>(*info.slot - firstSlot)];
        // The first entry in file order keeps the slot. If entries 0 and 2 both ask for slot 3,
        // placed[2] holds 0, and entry 2 gets this warning under slot 3 and no further checks.
        if (first) {
            slot.findings.push_back({Severity::warning, file, at + "/slot",
                                     "o slot " + std::to_string(*info.slot) + " já é de \"" +
                                         index.plugins[*first].id + "\" (/plugins/" +
                                         std::to_string(*first) + "): " + who + " nunca aparece"});
            continue;
        }
        // Set together with slot.plugin: the second loop tests only the plugin before it
        // dereferences `placed`.
        first = i;
        slot.plugin = info.id;
        checkIndexEntry(info, at, slot.findings);
    }
    Widgets drawn;
    // Runs after all entries are placed, since only then is it known which slots stay empty.
    for (auto& slot : report.slots) {
        if (!slot.plugin) {
            slot.findings.push_back({Severity::info, file, "", emptySlotMessage});
            continue;
        }
        const std::size_t entry = *placed[static_cast<std::size_t>(slot.slot - firstSlot)];
        checkPlacedPlugin(index.plugins[entry], "/plugins/" + std::to_string(entry), widgets, drawn,
                          slot);
    }
}

}  // namespace

Report validate() {
    Report report;
    for (std::int64_t slot = firstSlot; slot <= lastSlot; ++slot) {
        report.slots.push_back({slot, widgetKind(slot), std::nullopt, {}});
    }
    const std::string noPlugins = "nenhum widget mostra plugins";
    auto root = Store::root();
    if (!root) {
        // There is no path to name yet, so file and pointer stay empty.
        report.findings.push_back(
            {Severity::error, "", "", "não há pasta do grupo de aplicativos: " + noPlugins});
        markSlotsEmpty(report);
        return report;
    }
    // Asked before the folder is opened, so that a container without widgets/ gets the advice on
    // what to write and not the message of a failed open.
    if (!isPresent(*root / "widgets" / "index.json")) {
        report.findings.push_back(nothingPublished(*root));
        markSlotsEmpty(report);
        return report;
    }
    auto widgets = WidgetsFolder::open(*root);
    if (!widgets) {
        report.findings.push_back(
            {Severity::error, "widgets", "",
             "a pasta widgets/ não pôde ser aberta no grupo de aplicativos (" + root->string() +
                 "): " + noPlugins});
        markSlotsEmpty(report);
        return report;
    }
    // An index that fails to open here was present just above, so it has vanished since or the
    // folder refuses it. It is graded as an error, unlike a plugin's missing content, because no
    // slot can show a plugin without it.
    auto bytes = readFile(*widgets, "index.json", Severity::error, noPlugins, report.findings);
    if (!bytes) {
        markSlotsEmpty(report);
        return report;
    }
    ReadFault why;
    auto index = readIndex(bytes->view(), why);
    if (!index) {
        report.findings.push_back(unreadable(widgetsPath("index.json"), why, noPlugins));
        markSlotsEmpty(report);
        return report;
    }
    checkIndex(*index, *widgets, report);
    return report;
}

}  // namespace tavrinel::validation
