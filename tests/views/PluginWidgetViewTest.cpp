/*
 * Checks the widget card by building an entry, laying it out into a JSON tree and reading texts,
 * fills and frames back from it. The first test covers which state or layout is chosen, the next
 * two cover colours in both appearances, and the last covers links, which need no layout. Small
 * builders give a plugin and a running content, and the cases change the fields they are about.
 * The stripe lookup serves twice: its fill is the accent, and its absence marks the media layout.
 */
#include "tests/views/WidgetTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace tavrinel;
using widgetkit::WidgetFamily;
using widgettree::Json;
using widgettree::layOut;
using widgettree::ofType;
using widgettree::textNode;
using widgettree::texts;

const std::string removedText = "Este plugin foi removido. Instale de novo pela Loja do Tavrinel.";

// The card draws this mixed-case name in capitals, so the tests look for NOTAS.
PluginInfo plugin(std::string id = "notas") {
    return PluginInfo{.id = std::move(id), .slot = 1, .name = "Notas"};
}

// A nullopt title with no subtitle leaves the content without a body, which shows the empty state
// rather than the closed one because it is running.
WidgetContent live(std::optional<std::string> title = "Lista",
                   std::optional<std::string> subtitle = std::nullopt) {
    return WidgetContent{.plugin = "notas", .running = true, .title = title, .subtitle = subtitle};
}

// Keeps its place in the drawn texts while going through the wanted ones, so other texts may stand
// between them but a wrong order fails. With nothing wanted it returns true.
bool containsInOrder(const std::vector<std::string>& texts,
                     const std::vector<std::string>& wanted) {
    auto at = texts.begin();
    for (const auto& text : wanted) {
        at = std::find(at, texts.end(), text);
        if (at == texts.end()) {
            return false;
        }
    }
    return true;
}

// The accent stripe along the top of the standard card, or null in the media layout.
Json stripe(const widgettree::WidgetTree& tree) {
    // The type is tested first, so the frame is read from rectangles and no other node. A top edge
    // at 0 and a height of 4 identify the stripe.
    auto found = widgettree::findAll(tree.root(), [](const Json& node) {
        return node.value("type", "") == "Rectangle" && node["frame"][1] == 0.0 &&
               node["frame"][3] == 4.0;
    });
    return found.empty() ? Json() : found.front();
}

// The dispatch: which state or layout an entry shows, told by the texts it draws.
TEST(PluginWidgetView, ChoosesTheStateOrLayout) {
    struct Case {
        const char* name;
        Entry entry;
        WidgetFamily family;
        std::vector<std::string> texts;  // must appear, in this order
        bool media = false;
    };
    // The variants are copies taken in sequence, so the order counts: a field set before a copy is
    // carried along. emptyNote, for one, is stopped because noted already was.
    WidgetContent mediaContent = live("Águas de Março");
    mediaContent.style = "media";
    WidgetContent capitalMedia = mediaContent;
    capitalMedia.style = "Media";
    WidgetContent stoppedMedia = mediaContent;
    stoppedMedia.running = false;
    WidgetContent noted = live();
    noted.running = false;
    noted.note = "Pausado";
    WidgetContent emptyNote = noted;
    emptyNote.note = "";
    WidgetContent ownEmptyText = live(std::nullopt);
    ownEmptyText.empty = "Sem itens";
    WidgetContent blankEmptyText = live(std::nullopt);
    blankEmptyText.empty = "";

    // A note takes the place of the closed title, and an empty one counts as none. Being stopped
    // wins over the media style, and the style is matched by case, so Media gives the standard
    // card. Media in small lists no texts, so that case rests on the layout checks in the loop.
    const Case cases[] = {
        {"no plugin",
         Entry{.content = live()},
         WidgetFamily::systemMedium,
         {"Tavrinel", removedText}},
        {"no content",
         Entry{.info = plugin(), .anyPlugin = true},
         WidgetFamily::systemMedium,
         {"NOTAS", "Tavrinel fechado", "Toque para abrir o Tavrinel."}},
        {"note replaces the closed title",
         Entry{.info = plugin(), .content = noted},
         WidgetFamily::systemSmall,
         {"NOTAS", "Pausado", "Toque para abrir o Tavrinel."}},
        {"empty note",
         Entry{.info = plugin(), .content = emptyNote},
         WidgetFamily::systemLarge,
         {"Tavrinel fechado"}},
        {"preview without content",
         Entry{.info = plugin(), .preview = true},
         WidgetFamily::systemMedium,
         {"NOTAS", "Nada para mostrar agora."}},
        {"no body, own empty text",
         Entry{.info = plugin(), .content = ownEmptyText},
         WidgetFamily::systemMedium,
         {"NOTAS", "Sem itens"}},
        {"no body, empty empty text",
         Entry{.info = plugin(), .content = blankEmptyText},
         WidgetFamily::systemMedium,
         {"Nada para mostrar agora."}},
        {"subtitle alone is a body",
         Entry{.info = plugin(), .content = live("", "x")},
         WidgetFamily::systemMedium,
         {"NOTAS", "x"}},
        {"style Media is not media",
         Entry{.info = plugin(), .content = capitalMedia},
         WidgetFamily::systemLarge,
         {"NOTAS", "Águas de Março"}},
        {"stopped media",
         Entry{.info = plugin(), .content = stoppedMedia},
         WidgetFamily::systemMedium,
         {"Tavrinel fechado"}},
        {"media",
         Entry{.info = plugin(), .content = mediaContent},
         WidgetFamily::systemSmall,
         {},
         true},
        {"media in large",
         Entry{.info = plugin(), .content = mediaContent},
         WidgetFamily::systemLarge,
         {"Águas de Março"},
         true},
        {"media preview",
         Entry{.info = plugin(), .content = capitalMedia, .preview = true},
         WidgetFamily::systemMedium,
         {"NOTAS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PluginWidgetView view{c.family, c.entry};
        auto tree = layOut(view);
        EXPECT_TRUE(containsInOrder(texts(tree.root()), c.texts)) << tree.json.dump();
        EXPECT_EQ(view.isMedia(), c.media);
        // The closed and empty states keep the stripe too, so it must be missing exactly when the
        // layout is media.
        EXPECT_EQ(stripe(tree).is_null(), c.media);
        EXPECT_EQ(tree.json["containerBackground"]["fill"], "#FAFBFE");
    }
}

// The accent is chosen by presence before it is parsed: with red in the content and #ff0000 in the
// plugin, the content's text is taken, fails to parse and gives cobalt, not #FF0000.
TEST(PluginWidgetView, AccentPrefersTheContentAndFallsBackToCobalt) {
    struct Case {
        std::optional<std::string> contentAccent;
        std::optional<std::string> infoAccent;
        const char* light;
        const char* dark;
    };
    const Case cases[] = {
        {"#2747C8", std::nullopt, "#2747C8", "#8DA4FF"},  // the product's own colour adapts
        {"#2747c8", "#000000", "#2747C8", "#8DA4FF"},
        {"#2747c9", std::nullopt, "#2747C9", "#2747C9"},  // any other colour stays fixed
        {std::nullopt, "#ff0000", "#FF0000", "#FF0000"},
        {"red", "#ff0000", "#2747C8", "#8DA4FF"},  // the content's text is taken, then falls back
        {std::nullopt, std::nullopt, "#2747C8", "#8DA4FF"},
        {" #2747c8", std::nullopt, "#2747C8", "#8DA4FF"},  // not accepted: cobalt as fallback
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentAccent.value_or("(none)"));
        PluginInfo info = plugin();
        info.accent = c.infoAccent;
        WidgetContent content = live();
        content.accent = c.contentAccent;
        PluginWidgetView view{WidgetFamily::systemMedium,
                              Entry{.info = info, .content = content, .anyPlugin = true}};
        // It takes both appearances to tell cobalt from a fixed colour: #2747C8 turns into #8DA4FF
        // in dark, while #2747C9 stays as it is.
        EXPECT_EQ(stripe(layOut(view, ui::Appearance::light))["fill"], c.light);
        EXPECT_EQ(stripe(layOut(view, ui::Appearance::dark))["fill"], c.dark);
    }
}

// Each part of the card in its palette colour, which follows the appearance: the glaze behind,
// the ink for what the plugin says, the lighter ink for names and details, the tile behind the
// icon and under the progress, and cobalt as the accent of a plugin without one.
TEST(PluginWidgetView, DrawsEachPartInItsPaletteColour) {
    struct Palette {
        ui::Appearance appearance;
        std::string glaze;
        std::string tile;
        std::string ink;
        std::string ink2;
        std::string cobalt;
    };
    const Palette palettes[] = {
        {ui::Appearance::light, "#FAFBFE", "#EEF1F9", "#111C4A", "#53608F", "#2747C8"},
        {ui::Appearance::dark, "#171D3A", "#0E1228", "#EEF1FB", "#9AA5CF", "#8DA4FF"},
    };
    // One content fills all the parts checked below. No accent is set on it or on the plugin, so
    // the stripe and the bar take cobalt.
    WidgetContent content = live("Título", "Sub");
    content.lines = std::vector<Row>{{"linha", "detalhe"}};
    content.progress = 0.5;
    const PluginWidgetView view{WidgetFamily::systemMedium,
                                Entry{.info = plugin(), .content = content, .anyPlugin = true}};
    for (const Palette& p : palettes) {
        SCOPED_TRACE(p.appearance == ui::Appearance::dark ? "dark" : "light");
        auto tree = layOut(view, p.appearance);
        const Json& root = tree.root();
        EXPECT_EQ(tree.json["containerBackground"]["fill"], p.glaze);
        EXPECT_EQ(stripe(tree)["fill"], p.cobalt);
        auto iconTile = widgettree::findAll(root, [](const Json& n) {
            return n.value("type", "") == "RoundedRectangle" &&
                   n.value("role", "") == "background" && n["frame"][2] == 20.0;
        });
        // Stops the test unless exactly one tile was found, since the next line indexes the list.
        ASSERT_EQ(iconTile.size(), 1u);
        EXPECT_EQ(iconTile[0]["fill"], p.tile);
        EXPECT_EQ(textNode(root, "NOTAS")["color"], p.ink2);
        EXPECT_EQ(textNode(root, "Título")["color"], p.ink);
        EXPECT_EQ(textNode(root, "Sub")["color"], p.ink2);
        EXPECT_EQ(textNode(root, "linha")["color"], p.ink);
        EXPECT_EQ(textNode(root, "detalhe")["color"], p.ink2);
        // The progress bar is the one GeometryReader in this card. Its rectangles are told apart
        // by position, the track first and then the filled part, so the indexes below depend on
        // that order.
        auto bar = ofType(root, "GeometryReader");
        ASSERT_EQ(bar.size(), 1u);
        auto track = ofType(bar[0], "Rectangle");
        ASSERT_EQ(track.size(), 2u);
        EXPECT_EQ(track[0]["fill"], p.tile);
        EXPECT_EQ(track[1]["fill"], p.cobalt);
    }
}

// An id keeps its slashes, while a space becomes %20 and ó becomes its two UTF-8 bytes, %C3%B3.
// Without plugin info the id comes from the content, and without either it is empty. An absent
// action adds nothing, but an empty one still adds its slash, hence the two slashes ending the
// last case.
TEST(PluginWidgetView, LinksNameThePluginAndTheAction) {
    struct Case {
        Entry entry;
        std::optional<std::string> action;
        const char* url;
    };
    const Case cases[] = {
        {Entry{.info = plugin("notes")}, std::nullopt, "tavrinel://widget/notes"},
        {Entry{.info = plugin("notes")}, "open", "tavrinel://widget/notes/open"},
        {Entry{.info = plugin("a b")}, "x", "tavrinel://widget/a%20b/x"},
        {Entry{.info = plugin("fotos/viagem")}, "próxima",
         "tavrinel://widget/fotos/viagem/pr%C3%B3xima"},
        {Entry{.content = WidgetContent{.plugin = "p"}}, std::nullopt, "tavrinel://widget/p"},
        {Entry{}, std::nullopt, "tavrinel://widget/"},
        {Entry{}, "", "tavrinel://widget//"},
    };
    for (const auto& c : cases) {
        PluginWidgetView view{WidgetFamily::systemSmall, c.entry};
        EXPECT_EQ(view.link(c.action), c.url);
    }
}

}  // namespace
