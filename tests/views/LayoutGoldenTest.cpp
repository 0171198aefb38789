// Golden images of the layouts, light and dark, at scale 2: one content per layout and family,
// laid out with the real text measurer and drawn by the rasteriser. Beside each image, and for
// every slot of examples/widgets in every family and appearance, the laid-out tree is stored as
// text (one view a line, frames in points), so that a change in layout reads as a diff. Set
// TAVRINEL_UPDATE_GOLDENS=1 to rewrite them, and look at every image and diff before committing.

#include "platform/ui/draw/TreeDump.h"
#include "platform/ui/raster/PangoTextMeasurer.h"
#include "platform/ui/raster/Render.h"
#include "store/Store.h"
#include "tests/platform/ui/raster/RasterTestSupport.h"
#include "tests/support/TemporaryAppGroup.h"
#include "tests/support/TextGolden.h"
#include "tests/views/WidgetTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tavrinel::Action;
using tavrinel::Entry;
using tavrinel::PluginInfo;
using tavrinel::Row;
using tavrinel::WidgetContent;
using ui::Appearance;
using widgetkit::WidgetFamily;

const std::filesystem::path goldenFolder =
    std::filesystem::path(TAVRINEL_SOURCE_DIR) / "tests/views/golden";
const std::filesystem::path examplesFolder =
    std::filesystem::path(TAVRINEL_SOURCE_DIR) / "examples/widgets";

const ui::PangoTextMeasurer& measurer() {
    static const ui::PangoTextMeasurer instance(2);
    return instance;
}

// The cover every content names: a 900 x 600 dusk landscape (sky, sun, two ranges of hills),
// drawn here rather than taken from a photograph so that the stored images stay small.
std::string coverArt() {
    constexpr int width = 900, height = 600;
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    // Coverage of a pixel by the region below an edge at `edge` (antialiased over one pixel).
    auto below = [](double y, double edge) { return std::clamp(y - edge + 0.5, 0.0, 1.0); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double v = double(y) / height, u = double(x) / width;
            double r = mix(38, 250, v), g = mix(52, 170, v), b = mix(120, 120, v);
            double sun = std::clamp(60 - std::hypot(x - 610.0, y - 300.0) + 0.5, 0.0, 1.0);
            r = mix(r, 255, sun), g = mix(g, 214, sun), b = mix(b, 120, sun);
            double far = below(y, 360 + 40 * std::sin(u * 7 + 1) + 15 * std::sin(u * 23));
            r = mix(r, 120, far), g = mix(g, 70, far), b = mix(b, 110, far);
            double near = below(y, 440 + 50 * std::sin(u * 4.5 + 2.5) + 10 * std::sin(u * 31));
            r = mix(r, 45, near), g = mix(g, 30, near), b = mix(b, 70, near);
            std::uint8_t* p = pixels.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(r), p[1] = std::uint8_t(g), p[2] = std::uint8_t(b), p[3] = 255;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string png(size, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("cannot encode the cover art");
    }
    png.resize(size);
    return png;
}

Entry entry(PluginInfo info, WidgetContent content) {
    content.plugin = info.id;
    content.running = true;
    return {.info = std::move(info), .content = std::move(content), .anyPlugin = true};
}

// A photo album: artwork, a one-line title, subtitle and two icon buttons.
Entry photos() {
    return entry({.id = "fotos", .name = "Fotos", .icon = "🖼️", .accent = "#0e7c86"},
                 {.title = "Férias em Paraty",
                  .subtitle = "Foto 6 de 48",
                  .image = "capa.png",
                  .actions = std::vector<Action>{{"anterior", "Anterior", "chevron.left"},
                                                 {"proxima", "Próxima", "chevron.right"}}});
}

// Weather: badge, title and subtitle, rows with details, two labelled buttons.
Entry weather() {
    return entry({.id = "clima", .name = "Clima", .icon = "☀️", .accent = "#e8a317"},
                 {.title = "24 °C · Ensolarado",
                  .subtitle = "São Paulo — máx. 28° mín. 17°",
                  .lines = std::vector<Row>{{"Amanhã", "19° / 27°"},
                                            {"Sábado", "18° / 25°"},
                                            {"Domingo", "16° / 22°"}},
                  .progress = 0.62,
                  .badge = "AGORA",
                  .actions = std::vector<Action>{{"atualizar", "Atualizar", "arrow.clockwise"},
                                                 {"previsao", "Previsão", "calendar"}}});
}

// A podcast: artwork beside a two-line title and progress, four rows, four labelled buttons.
Entry podcast() {
    return entry({.id = "podcasts", .name = "Podcasts", .icon = "🎧", .accent = "#c2185b"},
                 {.title = "Episódio 42: como os widgets desenham o texto quando ele não cabe",
                  .subtitle = "Tavrinel Rádio · 38 min restantes",
                  .lines = std::vector<Row>{{"Capítulo 1 — Abertura", "0:00"},
                                            {"Capítulo 2 — Fontes", "6:12"},
                                            {"Capítulo 3 — Pango e Cairo", "18:30"},
                                            {"Capítulo 4 — Perguntas"},
                                            {"Capítulo 5 — Encerramento", "41:02"}},
                  .image = "capa.png",
                  .progress = 0.41,
                  .badge = "novo",
                  .actions = std::vector<Action>{{"voltar", "Voltar", "gobackward.10"},
                                                 {"tocar", "Tocar", "play.fill"},
                                                 {"avancar", "Avançar", "goforward.30"},
                                                 {"favorito", "Favorito", "star"}}});
}

// A player: cover, badge, titles and four transport controls.
Entry music() {
    return entry({.id = "musica", .name = "Música", .icon = "🎵", .accent = "#c2185b"},
                 {.title = "Águas de Março",
                  .subtitle = "Elis Regina & Tom Jobim",
                  .image = "capa.png",
                  .badge = "TOCANDO",
                  .actions = std::vector<Action>{{"anterior", "Anterior", "backward.fill"},
                                                 {"tocar-pausar", "Pausar", "pause.fill"},
                                                 {"proxima", "Próxima", "forward.fill"},
                                                 {"favoritar", "Favoritar", "star.fill"}},
                  .style = "media"});
}

struct Golden {
    std::string name;
    WidgetFamily family;
    Appearance appearance;
    std::function<Entry()> make;
};

void PrintTo(const Golden& golden, std::ostream* os) {
    *os << golden.name;
}

std::vector<Golden> goldens() {
    struct Layout {
        std::string name;
        WidgetFamily family;
        std::function<Entry()> make;
    };
    const std::vector<Layout> layouts = {
        {"small", WidgetFamily::systemSmall, photos},
        {"medium", WidgetFamily::systemMedium, weather},
        {"large", WidgetFamily::systemLarge, podcast},
        {"media-small", WidgetFamily::systemSmall, music},
        {"media-medium", WidgetFamily::systemMedium, music},
        {"media-large", WidgetFamily::systemLarge, music},
    };
    std::vector<Golden> all;
    for (const auto& layout : layouts) {
        all.push_back({layout.name + "-light", layout.family, Appearance::light, layout.make});
        all.push_back({layout.name + "-dark", layout.family, Appearance::dark, layout.make});
    }
    return all;
}

class LayoutGoldenTest : public ::testing::TestWithParam<Golden> {
  protected:
    void SetUp() override {
        TAVRINEL_REQUIRE_FONTS();
        static const std::string cover = coverArt();
        group_.write("widgets/capa.png", cover);
    }

    testsupport::TemporaryAppGroup group_;
};

TEST_P(LayoutGoldenTest, MatchesTheStoredImageAndTree) {
    const Golden& golden = GetParam();
    auto widget = widgettree::layOut(golden.make(), golden.family, measurer(), golden.appearance);
    testsupport::expectMatchesTextGolden(ui::draw::layoutText(widget.result.tree.root),
                                         goldenFolder, golden.name);
    ui::raster::testing::expectMatchesGolden(
        ui::raster::renderPNG(widget.result.displayList, {.scale = 2}), goldenFolder, golden.name);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutGoldenTest, ::testing::ValuesIn(goldens()),
                         [](const auto& test) {
                             std::string name = test.param.name;
                             std::erase(name, '-');
                             return name;
                         });

// --- The example slots ---------------------------------------------------------------------------

struct ExampleSlot {
    std::int64_t slot;
    std::string plugin;  // the index's id, for the file name
    WidgetFamily family;
    Appearance appearance;

    // "1-clima-small-light"; a plugin id's "/" becomes "-".
    std::string name() const {
        std::string id = plugin;
        std::replace(id.begin(), id.end(), '/', '-');
        const char* size = family == WidgetFamily::systemSmall    ? "small"
                           : family == WidgetFamily::systemMedium ? "medium"
                                                                  : "large";
        return std::to_string(slot) + "-" + id + "-" + size +
               (appearance == Appearance::dark ? "-dark" : "-light");
    }
};

void PrintTo(const ExampleSlot& example, std::ostream* os) {
    *os << example.name();
}

// Every placed plugin of the examples' index, in every family and appearance.
std::vector<ExampleSlot> exampleSlots() {
    std::ifstream file(examplesFolder / "index.json");
    const auto index = nlohmann::json::parse(file);
    std::vector<ExampleSlot> all;
    for (const auto& plugin : index["plugins"]) {
        if (!plugin.contains("slot")) {
            continue;
        }
        for (WidgetFamily family :
             {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
            for (Appearance appearance : {Appearance::light, Appearance::dark}) {
                all.push_back({plugin["slot"], plugin["id"], family, appearance});
            }
        }
    }
    return all;
}

// Each slot read from a copy of examples/widgets as the extension reads the group's folder.
class ExampleSlotTest : public ::testing::TestWithParam<ExampleSlot> {
  protected:
    void SetUp() override {
        TAVRINEL_REQUIRE_FONTS();
        std::filesystem::copy(examplesFolder, group_.root() / "widgets",
                              std::filesystem::copy_options::recursive);
    }

    testsupport::TemporaryAppGroup group_;
};

TEST_P(ExampleSlotTest, MatchesTheStoredTree) {
    const ExampleSlot& example = GetParam();
    auto info = tavrinel::Store::plugin(example.slot);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->id, example.plugin);
    Entry entry{.info = info, .content = tavrinel::Store::content(*info), .anyPlugin = true};
    auto widget = widgettree::layOut(entry, example.family, measurer(), example.appearance);
    testsupport::expectMatchesTextGolden(ui::draw::layoutText(widget.result.tree.root),
                                         goldenFolder / "examples", example.name());
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleSlotTest, ::testing::ValuesIn(exampleSlots()),
                         [](const auto& test) {
                             std::string name = test.param.name();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
