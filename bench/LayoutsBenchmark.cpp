// Rendering each widget layout at scale 2, as the extension does for one entry: the view built
// from the entry (artwork thumbnails decoded on the way), laid out with the Pango measurer and
// rasterised; PNG encoding is timed apart. The large card with an image is the heaviest card and
// sits beside the medium card without one, its baseline: the goal is within 1.5 times of it. The
// thumbnails alone are timed too, since decoding the picture is what an image adds.
//
// libvips decodes in a worker thread of its own, so CPU times are the whole process's; on a
// shared machine the wall times also count waits for a core.
//
// The picture is the demo cover the host publishes (1800 x 1200 JPEG, 340 KB), copied into a
// temporary group container; a 128 x 128 JPEG (6 KB) shows what the layout costs when the
// picture is already about the size it is drawn at. Every render starts without shaped texts from
// the one before, as a new entry does.

#include "platform/ui/draw/LayoutResult.h"
#include "platform/ui/raster/FontLibrary.h"
#include "platform/ui/raster/PangoTextMeasurer.h"
#include "platform/ui/raster/PngEncoder.h"
#include "platform/ui/raster/Render.h"
#include "platform/widgets/Environment.h"
#include "store/StoreImage.h"
#include "tavrinel/BuildIdentity.h"
#include "views/PluginWidgetView.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tavrinel::Action;
using tavrinel::Entry;
using tavrinel::PluginInfo;
using tavrinel::Row;
using tavrinel::WidgetContent;
using widgetkit::WidgetFamily;

constexpr double scale = 2;

// A data home whose group container holds the cover as widgets/capa.jpg, removed at exit.
class BenchDataHome {
  public:
    BenchDataHome()
        : home_(fs::temp_directory_path() / ("tavrinel-bench-" + std::to_string(::getpid()))) {
        fs::path widgets =
            home_ / "group-containers" / tavrinel::build::appGroupIdentifier / "widgets";
        fs::create_directories(widgets);
        fs::copy_file(TAVRINEL_BENCH_COVER, widgets / "capa.jpg");
        fs::copy_file(TAVRINEL_BENCH_SMALL_PICTURE, widgets / "pequena.jpg");
        ::setenv("XDG_DATA_HOME", home_.c_str(), 1);
    }
    ~BenchDataHome() {
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }

  private:
    fs::path home_;
};

Entry entry(PluginInfo info, WidgetContent content) {
    content.plugin = info.id;
    content.running = true;
    return {.info = std::move(info), .content = std::move(content), .anyPlugin = true};
}

WidgetContent podcastContent() {
    return {.title = "Episódio 42: como os widgets desenham o texto quando ele não cabe",
            .subtitle = "Tavrinel Rádio · 38 min restantes",
            .lines = std::vector<Row>{{"Capítulo 1 — Abertura", "0:00"},
                                      {"Capítulo 2 — Fontes", "6:12"},
                                      {"Capítulo 3 — Pango e Cairo", "18:30"},
                                      {"Capítulo 4 — Perguntas"}},
            .progress = 0.41,
            .badge = "novo",
            .actions = std::vector<Action>{{"voltar", "Voltar", "gobackward.10"},
                                           {"tocar", "Tocar", "play.fill"},
                                           {"avancar", "Avançar", "goforward.30"},
                                           {"favorito", "Favorito", "star"}}};
}

const PluginInfo podcasts{.id = "podcasts", .name = "Podcasts", .icon = "🎧", .accent = "#c2185b"};

struct Case {
    const char* name;
    WidgetFamily family;
    Entry entry;
};

std::vector<Case> cases() {
    WidgetContent withImage = podcastContent();
    withImage.image = "capa.jpg";
    WidgetContent withSmallImage = podcastContent();
    withSmallImage.image = "pequena.jpg";
    WidgetContent media = withImage;
    media.style = "media";
    WidgetContent weather = {
        .title = "24 °C · Ensolarado",
        .subtitle = "São Paulo — máx. 28° mín. 17°",
        .lines = std::vector<Row>{{"Amanhã", "19° / 27°"}, {"Sábado", "18° / 25°"}},
        .progress = 0.62,
        .badge = "AGORA",
        .actions = std::vector<Action>{{"atualizar", "Atualizar", "arrow.clockwise"},
                                       {"previsao", "Previsão", "calendar"}}};
    WidgetContent photo = {.title = "Férias em Paraty",
                           .subtitle = "Foto 6 de 48",
                           .image = "capa.jpg",
                           .actions = std::vector<Action>{{"anterior", "Anterior", "chevron.left"},
                                                          {"proxima", "Próxima", "chevron.right"}}};
    const PluginInfo clima{.id = "clima", .name = "Clima", .icon = "☀️", .accent = "#e8a317"};
    const PluginInfo fotos{.id = "fotos", .name = "Fotos", .icon = "🖼️"};
    return {
        {"SmallWithImage", WidgetFamily::systemSmall, entry(fotos, photo)},
        {"MediumWithoutImage", WidgetFamily::systemMedium, entry(clima, weather)},
        {"MediumWithImage", WidgetFamily::systemMedium, entry(podcasts, withImage)},
        {"LargeWithoutImage", WidgetFamily::systemLarge, entry(podcasts, podcastContent())},
        {"LargeWithImage", WidgetFamily::systemLarge, entry(podcasts, withImage)},
        {"LargeWithSmallImage", WidgetFamily::systemLarge, entry(podcasts, withSmallImage)},
        {"MediaSmall", WidgetFamily::systemSmall, entry(podcasts, media)},
        {"MediaMedium", WidgetFamily::systemMedium, entry(podcasts, media)},
        {"MediaLarge", WidgetFamily::systemLarge, entry(podcasts, media)},
    };
}

ui::LayoutResult layOut(const Case& c, const ui::TextMeasurer& measurer) {
    tavrinel::PluginWidgetView view{c.family, c.entry, std::nullopt};
    return ui::layout(view.body(), widgetkit::displaySize(c.family), ui::Appearance::light,
                      measurer);
}

// From the entry to pixels: building the view (thumbnails included), layout and raster.
void LayoutAndRaster(benchmark::State& state, const Case& c) {
    for (auto _ : state) {
        // Each render shapes its texts afresh, as a widget whose content changed does.
        const ui::PangoTextMeasurer measurer(scale);
        benchmark::DoNotOptimize(
            ui::raster::renderBitmap(layOut(c, measurer).displayList, {.scale = scale}));
    }
}

// Encoding the finished picture as PNG.
void EncodePNG(benchmark::State& state, const Case& c) {
    const ui::PangoTextMeasurer measurer(scale);
    const auto bitmap = ui::raster::renderBitmap(layOut(c, measurer).displayList, {.scale = scale});
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui::raster::encodePNG(bitmap));
    }
    state.counters["KiB"] = double(ui::raster::encodePNG(bitmap).size()) / 1024;
}

// The thumbnails of the cover the layouts ask for: 360 pixels for artwork, 900 for the media
// picture.
void Thumbnail(benchmark::State& state) {
    const std::optional<std::string> name = "capa.jpg";
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavrinel::Store::image(name, static_cast<int>(state.range(0))));
    }
}

}  // namespace

int main(int argc, char** argv) {
    static const BenchDataHome home;
    static const std::vector<Case> all = cases();

    // Fonts and the image library load once per process; pay that before timing anything.
    {
        const ui::PangoTextMeasurer measurer(scale);
        for (const Case& c : all) {
            benchmark::DoNotOptimize(
                ui::raster::renderPNG(layOut(c, measurer).displayList, {.scale = scale}));
        }
    }

    for (const Case& c : all) {
        benchmark::RegisterBenchmark((std::string("LayoutAndRaster/") + c.name).c_str(),
                                     LayoutAndRaster, c)
            ->MeasureProcessCPUTime()
            ->Unit(benchmark::kMicrosecond);
    }
    for (const Case& c : all) {
        benchmark::RegisterBenchmark((std::string("EncodePNG/") + c.name).c_str(), EncodePNG, c)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("Thumbnail", Thumbnail)
        ->Arg(360)
        ->Arg(900)
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
