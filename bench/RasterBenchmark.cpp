// Drawing a medium card (364 x 170 points: header with emoji, title, subtitle, two rows, progress
// bar, two buttons) at scale 2: from a view tree through layout, the display list and the
// rasteriser, with and without PNG encoding; from a display list made by hand; and the same card
// drawn with Cairo and Pango calls directly, with no engine. The first render of a process loads
// the fonts; it is timed once, before the benchmarks, and reported apart.

#include "platform/ui/draw/DisplayListBuilder.h"
#include "platform/ui/layout/Layout.h"
#include "platform/ui/raster/FontLibrary.h"
#include "platform/ui/raster/PangoTextMeasurer.h"
#include "platform/ui/raster/PngEncoder.h"
#include "platform/ui/raster/Render.h"
#include "platform/ui/view/Views.h"
#include "tests/platform/ui/raster/WidgetPalette.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace ui;
using draw::DisplayList;
using Kind = ShapeDescriptor::Kind;
// Rounded rectangles here have the continuous corners the widgets use.
constexpr auto continuous = RoundedCornerStyle::continuous;

// Pixels per point: the 364 x 170 card becomes a 728 x 340 bitmap. The measurers and the renderers
// get the same value, so texts are measured for the scale they are drawn at.
constexpr double scale = 2;
// The fixed coordinates in handMadeList and drawDirectly are worked out from this size and do not
// follow a change to it: a margin of 12 on each side leaves 364 - 24 = 340 for the content, with
// its right edge at 352.
constexpr Size card{364, 170};

using namespace ui::raster::testing;

// What the card shows, shared by both ways of drawing it.
struct CardContent {
    std::string icon = "🎧";
    std::string name = "PODCASTS";
    std::string badge = "novo";
    std::string title = "Episódio 42: como os widgets desenham o texto";
    std::string subtitle = "Tavrinel Rádio · 38 min restantes";
    std::vector<std::pair<std::string, std::string>> rows{{"Capítulo 3 — Pango", "12:04"},
                                                          {"Capítulo 4 — Cairo", "18:30"}};
    // A fraction of the bar's width, from 0 to 1: 0.25 of 340 points fills 85. Nothing clamps it
    // on the way to the drawing calls.
    double progress = 0.25;
    // Label and symbol name. drawDirectly tells only "play.fill" apart and draws one other glyph
    // for whatever else stands here, so a new symbol needs a change there too.
    std::vector<std::pair<std::string, std::string>> buttons{{"Tocar", "play.fill"},
                                                             {"Avançar", "forward.fill"}};
};

// The view tree takes Color while display lists and Cairo calls take the palette's RGBA directly;
// converting here keeps one palette behind all the ways of drawing.
Color color(RGBA c) {
    return Color::sRGB(c.red, c.green, c.blue, c.alpha);
}

// The card as a view tree, as the widget's medium layout tells it.
View cardView(const CardContent& c) {
    const Color accent = color(cobalt);
    const auto rounded = [](double radius) {
        return RoundedRectangle(radius, RoundedCornerStyle::continuous);
    };
    // The zero-length spacer takes the slack between name and badge, which pushes the badge to the
    // right edge. Frame and padding come before each background, so the background covers the
    // enlarged box: the tile is 20 x 20 and the badge is its text plus 10 by 4 points.
    View header = HStack(
        VerticalAlignment::center, 6,
        {Text(c.icon).font(Font::system(12)).frame(20, 20).background(color(tile), rounded(4)),
         Text(c.name)
             .font(Font::system(9.5, FontWeight::bold))
             .tracking(0.6)
             .foregroundStyle(color(ink2))
             .lineLimit(1),
         Spacer(0),
         Text(c.badge)
             .font(Font::system(9, FontWeight::heavy))
             .foregroundStyle(Color::white())
             .padding(Edges::horizontal, 5)
             .padding(Edges::vertical, 2)
             .background(accent, rounded(3))});
    View titles = VStack(
        HorizontalAlignment::leading, 2,
        {Text(c.title)
             .font(Font::system(14, FontWeight::semibold))
             .foregroundStyle(color(ink))
             .lineLimit(2),
         Text(c.subtitle).font(Font::system(11.5)).foregroundStyle(color(ink2)).lineLimit(1)});
    std::vector<View> rows;
    // The spacer pushes the detail to the right edge and keeps at least 4 points between it and
    // the text, which is held to one line.
    for (const auto& [text, detail] : c.rows) {
        rows.push_back(HStack(
            VerticalAlignment::center, 6,
            {Rectangle().fill(accent).frame(3, 12),
             Text(text).font(Font::system(11.5)).foregroundStyle(color(ink)).lineLimit(1),
             Spacer(4),
             Text(detail).font(Font::system(10.5)).foregroundStyle(color(ink2)).lineLimit(1)}));
    }
    // Copied out so that the closure below captures one number and not the whole card content.
    const double fraction = c.progress;
    // The filled part depends on a width known only during layout, hence the reader. It captures
    // by value because the tree is laid out after cardView has returned and its locals are gone.
    // Clipping the stack rounds the track and the fill together, so neither needs a shape of its
    // own.
    View progress =
        GeometryReader([=](const GeometryProxy& proxy) {
            return View(ZStack(
                Alignment::leading,
                {Rectangle().fill(color(tile)),
                 Rectangle().fill(accent).frame(fraction * proxy.size.width, std::nullopt)}));
        })
            .frame(std::nullopt, 3)
            .clipShape(rounded(1.5));
    std::vector<View> buttons;
    for (const auto& [title, symbol] : c.buttons) {
        // An unbounded maximum width lets the buttons share the row equally: two of them with a
        // gap of 6 get (340 - 6) / 2 = 167 points each.
        buttons.push_back(Link("tavrinel://widget/podcasts/" + title,
                               Label(title, symbol)
                                   .font(Font::system(11, FontWeight::semibold))
                                   .lineLimit(1)
                                   .foregroundStyle(accent)
                                   .frame(FlexibleFrame{.maxWidth = infinity, .minHeight = 26})
                                   .background(accent.opacity(0.12), rounded(4))));
    }
    // The spacer takes the height left over, which keeps the progress bar and the buttons at the
    // bottom however many lines the title needs.
    View column = VStack(HorizontalAlignment::leading, 6,
                         {header, titles, VStack(HorizontalAlignment::leading, 5, rows), Spacer(0),
                          progress, HStack(VerticalAlignment::center, 6, buttons)});
    // The accent stripe stays outside the padded column, so it runs the full width of the card.
    // The column fills what remains and is pinned to its top left.
    return VStack(HorizontalAlignment::center, 0,
                  {Rectangle().fill(accent).frame(std::nullopt, 4),
                   column.padding(12).frame(FlexibleFrame{.maxWidth = infinity,
                                                          .maxHeight = infinity,
                                                          .alignment = Alignment::topLeading})})
        .containerBackground(color(glaze))
        .widgetURL("tavrinel://widget/podcasts");
}

DisplayList layOut(const CardContent& content, const TextMeasurer& measurer) {
    // Each call builds the view tree again, so a benchmark that calls this in its loop times the
    // building as well as layout and the making of the list.
    return draw::makeDisplayList(layoutTree(cardView(content), card, Appearance::light, measurer));
}

// The card as a display list laid out by hand, each text measured as layout would.
DisplayList handMadeList(const CardContent& c, const TextMeasurer& measurer) {
    DisplayList list{card, {}, std::nullopt};
    // Commands are painted in the order they are added, so backgrounds must be added before what
    // lies on them.
    auto fill = [&](Rect frame, RGBA color, ShapeDescriptor shape = {}) {
        list.commands.emplace_back(draw::FillShape{frame, shape, color});
    };
    // Measures with the same font, tracking, line limit and width that the command then carries,
    // so the frame fits what is drawn. The frame is returned so that the next text can be placed
    // under it.
    auto text = [&](Point at, const std::string& s, Font font, RGBA color,
                    std::optional<double> width, int limit, double tracking = 0) {
        auto m = measurer.measure(
            {.text = s, .font = font, .tracking = tracking, .lineLimit = limit, .maxWidth = width});
        Rect frame{at.x, at.y, m.width, m.height};
        list.commands.push_back(draw::DrawText{frame, s, font, tracking, limit, color, width});
        return frame;
    };
    // From here positions are points from the card's top left. The header starts at 16, the
    // stripe's 4 plus the margin of 12.
    fill({0, 0, card.width, card.height}, glaze);
    fill({0, 0, card.width, 4}, cobalt);
    fill({12, 16, 20, 20}, tile, {Kind::roundedRectangle, 4, continuous});
    text({15, 18}, c.icon, Font::system(12), ink, {}, 0);
    text({38, 20.25}, c.name, Font::system(9.5, FontWeight::bold), ink2, {}, 1, 0.6);
    // The badge is aligned by its right edge at 352, so its width must be known before it is
    // placed. A text 24 wide gives a box at 352 - 24 - 10 = 318, 34 wide, with the text 5 points
    // in, at 347 - 24 = 323.
    auto badge = measurer.measure({.text = c.badge,
                                   .font = Font::system(9, FontWeight::heavy),
                                   .lineLimit = 1,
                                   .maxWidth = std::nullopt});
    fill({352 - badge.width - 10, 18.5, badge.width + 10, badge.height + 4}, cobalt,
         {Kind::roundedRectangle, 3, continuous});
    text({347 - badge.width, 20.5}, c.badge, Font::system(9, FontWeight::heavy), white, {}, 1);
    // 42 is the header's top at 16, its height of 20 and a gap of 6. From here to the rows each
    // position follows from the measured height above, since the title may take one line or two.
    Rect title = text({12, 42}, c.title, Font::system(14, FontWeight::semibold), ink, 340, 2);
    Rect subtitle = text({12, title.maxY() + 2}, c.subtitle, Font::system(11.5), ink2, 340, 1);
    double y = subtitle.maxY() + 6;
    for (const auto& [row, detail] : c.rows) {
        // The text starts at 21: margin 12, bar 3, gap 6. Its limit of 280 ends it at 301 at the
        // latest, clear of the detail, which starts at a fixed 320 and is not pushed to the right
        // edge as in the view tree.
        fill({12, y + 1, 3, 12}, cobalt);
        text({21, y}, row, Font::system(11.5), ink, 280, 1);
        text({320, y + 0.5}, detail, Font::system(10.5), ink2, {}, 1);
        // A fixed step, whatever the row's measured height. The bar and the buttons below have
        // fixed positions too, so more rows would run into them.
        y += 19;
    }
    fill({12, 131, 340, 3}, tile, {Kind::roundedRectangle, 1.5, continuous});
    // Track and fill are both rounded, so no clip is needed as in the view tree. At 0.25 the fill
    // is 85 points wide.
    fill({12, 131, 340 * c.progress, 3}, cobalt, {Kind::roundedRectangle, 1.5, continuous});
    double x = 12;
    for (const auto& [label, symbol] : c.buttons) {
        // Top at 140: the bar's 131 plus its height of 3 and a gap of 6. The step of 173 is a
        // button's 167 plus 6, so the second one runs from 185 to 352.
        fill({x, 140, 167, 26}, {cobalt.red, cobalt.green, cobalt.blue, 0.12},
             {Kind::roundedRectangle, 4, continuous});
        list.commands.push_back(draw::DrawSymbol{
            {x + 60, 147.5, 11, 11}, symbol, Font::system(11, FontWeight::semibold), cobalt});
        text({x + 77, 146.5}, label, Font::system(11, FontWeight::semibold), cobalt, {}, 1);
        x += 173;
    }
    return list;
}

// The same card with Cairo and Pango calls and nothing in between.
class DirectPainter {
  public:
    // Both pointers are borrowed: the painter neither references nor releases them, so they must
    // outlive it.
    DirectPainter(cairo_t* cr, PangoContext* context) : cr_(cr), context_(context) {}

    void fill(double x, double y, double w, double h, RGBA c, double radius = 0) {
        if (radius > 0) {
            // Without a new sub-path the first arc would be joined by a line to the current point,
            // which a text drawn before leaves behind. Cairo's angles grow clockwise on screen, so
            // the arcs run from the top right corner round to the top left. They are plain quarter
            // circles, not the continuous corners of the display lists, and the radius may be at
            // most half the shorter side.
            cairo_new_sub_path(cr_);
            cairo_arc(cr_, x + w - radius, y + radius, radius, -M_PI / 2, 0);
            cairo_arc(cr_, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
            cairo_arc(cr_, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
            cairo_arc(cr_, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
            cairo_close_path(cr_);
        } else {
            cairo_rectangle(cr_, x, y, w, h);
        }
        cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha);
        cairo_fill(cr_);
    }

    // Draws a text with its top-left corner at (x, y); returns its height.
    double text(double x, double y, const std::string& s, const char* family, double size,
                int weight, RGBA c, int width = -1, int lines = 0, double tracking = 0) {
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_text(layout, s.data(), static_cast<int>(s.size()));
        PangoFontDescription* font = pango_font_description_new();
        // Keeps the pointer and not a copy, so the family name must stay alive as long as the
        // description. The layout takes its own copy of the description below, which is why it can
        // be freed at once.
        pango_font_description_set_family_static(font, family);
        pango_font_description_set_weight(font, static_cast<PangoWeight>(weight));
        // An absolute size is in drawing units and not in typographic points, so the font
        // resolution does not alter it. Pango counts in 1/1024 of a unit: 11.5 becomes 11776.
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        if (tracking != 0) {
            PangoAttrList* attributes = pango_attr_list_new();
            // The list takes over the attribute, and the layout takes its own reference to the
            // list, so only the local reference is released here.
            pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(
                                                   static_cast<int>(tracking * PANGO_SCALE)));
            pango_layout_set_attributes(layout, attributes);
            pango_attr_list_unref(attributes);
        }
        // Without a width the text keeps its natural length on one line and `lines` has no effect.
        if (width > 0) {
            pango_layout_set_width(layout, width * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            if (lines > 0) {
                // A negative height is a number of lines, not a length: -2 allows two lines, and
                // the ellipsis goes at the end of the last one. Pango applies it only when
                // ellipsizing is on.
                pango_layout_set_height(layout, -lines);
                pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            }
        }
        cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha);
        cairo_move_to(cr_, x, y);
        pango_cairo_show_layout(cr_, layout);
        int w = 0, h = 0;
        pango_layout_get_size(layout, &w, &h);
        g_object_unref(layout);
        // The height comes back in Pango units and is turned into the caller's units, so
        // drawDirectly can stack the subtitle and the rows under a title of one or two lines.
        return static_cast<double>(h) / PANGO_SCALE;
    }

  private:
    cairo_t* cr_;
    PangoContext* context_;
};

// Shapes with the project's font set through its context, as the rasteriser does.
void drawDirectly(cairo_t* cr, const CardContent& c) {
    const char* text = raster::FontLibrary::textFamily;
    const char* symbols = raster::FontLibrary::symbolFamily;
    DirectPainter p(cr, raster::FontLibrary::shared().context());
    cairo_save(cr);
    // All coordinates below are in points, as in handMadeList; this turns them into pixels.
    cairo_scale(cr, scale, scale);
    p.fill(0, 0, card.width, card.height, glaze);
    p.fill(0, 0, card.width, 4, cobalt);
    p.fill(12, 16, 20, 20, tile, 4);
    p.text(15, 18, c.icon, text, 12, 400, ink);
    p.text(38, 20.25, c.name, text, 9.5, 700, ink2, -1, 0, 0.6);
    // Nothing is measured here: the box is fixed at 34 x 15, which suits a text about 24 x 11,
    // with 5 points of padding at the sides and 2 above and below. Another badge text needs new
    // numbers.
    p.fill(318, 18.5, 34, 15, cobalt, 3);
    p.text(323, 20.5, c.badge, text, 9, 800, white);
    double y = 42;
    y += p.text(12, y, c.title, text, 14, 600, ink, 340, 2) + 2;
    y += p.text(12, y, c.subtitle, text, 11.5, 400, ink2, 340, 1) + 6;
    for (const auto& [row, detail] : c.rows) {
        p.fill(12, y + 1, 3, 12, cobalt);
        p.text(21, y, row, text, 11.5, 400, ink, 280, 1);
        p.text(320, y + 0.5, detail, text, 10.5, 400, ink2);
        y += 19;
    }
    p.fill(12, 131, 340, 3, tile, 1.5);
    p.fill(12, 131, 340 * c.progress, 3, cobalt, 1.5);
    double x = 12;
    for (const auto& [label, symbol] : c.buttons) {
        p.fill(x, 140, 167, 26, {cobalt.red, cobalt.green, cobalt.blue, 0.12}, 4);
        // The symbol is drawn as a glyph of the symbol font, at 13.2 for a label of 11. Its corner
        // is set a little up and left of the 11-point box in handMadeList so that both share
        // nearly the same centre.
        p.text(x + 58.8, 146.3, symbol == "play.fill" ? "\uE037" : "\uE01F", symbols, 13.2, 400,
               cobalt);
        p.text(x + 77, 146.5, label, text, 11, 600, cobalt);
        x += 173;
    }
    // Rounded corners, erased after drawing (cheaper than clipping everything to them).
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    const double r = 22;
    // Centre and starting angle of each corner's arc, clockwise from the top right; each arc
    // covers a quarter turn.
    for (auto [cx, cy, from] : {std::tuple{card.width - r, r, -M_PI / 2},
                                std::tuple{card.width - r, card.height - r, 0.0},
                                std::tuple{r, card.height - r, M_PI / 2}, std::tuple{r, r, M_PI}}) {
        // The card's own corner, one radius outwards from the arc's centre. For the top right, the
        // centre (342, 22) gives (364, 0); the path goes from there to (342, 0), along the arc to
        // (364, 22) and back, enclosing just the sliver outside the curve.
        const double ox = cx + r * std::copysign(1.0, cx - card.width / 2);
        const double oy = cy + r * std::copysign(1.0, cy - card.height / 2);
        cairo_move_to(cr, ox, oy);
        cairo_arc(cr, cx, cy, r, from, from + M_PI / 2);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // Also brings back the normal operator; with the clearing one left on, later drawing would
    // erase.
    cairo_restore(cr);
}

imaging::Bitmap drawDirectlyToBitmap(const CardContent& c) {
    imaging::Bitmap bitmap;
    bitmap.width = static_cast<int>(card.width * scale);
    bitmap.height = static_cast<int>(card.height * scale);
    // Cairo accepts only rows aligned its own way, so the stride comes from Cairo: 728 pixels of 4
    // bytes make 2912 bytes, and 340 rows 990,080.
    bitmap.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, bitmap.width);
    // Zeroed pixels are transparent, as a new surface must be. This allocation is part of what the
    // direct benchmarks time.
    bitmap.pixels.assign(static_cast<std::size_t>(bitmap.stride) * bitmap.height, 0);
    // The surface draws straight into the bitmap's memory without owning it, so the vector must
    // not be resized until the surface is gone.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        bitmap.pixels.data(), CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height, bitmap.stride);
    cairo_t* cr = cairo_create(surface);
    {
        // The font library's Pango context is shared by the process, so the lock is held for as
        // long as drawDirectly shapes and draws with it.
        auto lock = raster::FontLibrary::shared().lock();
        drawDirectly(cr, c);
    }
    cairo_destroy(cr);
    // Ends Cairo's use of the pixels before the bitmap is handed to the caller.
    cairo_surface_destroy(surface);
    return bitmap;
}

// Set by main before the benchmarks run and only read by FirstRenderInProcess.
double firstRenderMilliseconds = 0;

void LayoutAndRaster(benchmark::State& state) {
    const CardContent content;
    for (auto _ : state) {
        // Each render shapes its texts afresh, as a widget whose content changed does.
        const PangoTextMeasurer measurer(scale);
        benchmark::DoNotOptimize(raster::renderBitmap(layOut(content, measurer), {.scale = scale}));
    }
}
BENCHMARK(LayoutAndRaster)->Unit(benchmark::kMicrosecond);

void LayoutRasterAndEncode(benchmark::State& state) {
    const CardContent content;
    for (auto _ : state) {
        // Each render shapes its texts afresh, as a widget whose content changed does.
        const PangoTextMeasurer measurer(scale);
        benchmark::DoNotOptimize(raster::renderPNG(layOut(content, measurer), {.scale = scale}));
    }
}
BENCHMARK(LayoutRasterAndEncode)->Unit(benchmark::kMicrosecond);

void LayoutOnly(benchmark::State& state) {
    const CardContent content;
    for (auto _ : state) {
        // Each render shapes its texts afresh, as a widget whose content changed does.
        const PangoTextMeasurer measurer(scale);
        benchmark::DoNotOptimize(layOut(content, measurer));
    }
}
BENCHMARK(LayoutOnly)->Unit(benchmark::kMicrosecond);

void RasterLaidOutList(benchmark::State& state) {
    const CardContent content;
    const PangoTextMeasurer measurer(scale);
    // Laid out once, outside the loop, so only the rasteriser is timed. RasterHandMadeList does
    // the same with the list made by hand.
    const DisplayList list = layOut(content, measurer);
    for (auto _ : state) {
        benchmark::DoNotOptimize(raster::renderBitmap(list, {.scale = scale}));
    }
}
BENCHMARK(RasterLaidOutList)->Unit(benchmark::kMicrosecond);

void RasterHandMadeList(benchmark::State& state) {
    const CardContent content;
    const PangoTextMeasurer measurer(scale);
    const DisplayList list = handMadeList(content, measurer);
    for (auto _ : state)
        benchmark::DoNotOptimize(raster::renderBitmap(list, {.scale = scale}));
}
BENCHMARK(RasterHandMadeList)->Unit(benchmark::kMicrosecond);

void MeasureAndRasterHandMadeList(benchmark::State& state) {
    const CardContent content;
    for (auto _ : state) {
        // Each render shapes its texts afresh, as a widget whose content changed does.
        const PangoTextMeasurer measurer(scale);
        // The list is made again each time, so this adds the measuring of texts to
        // RasterHandMadeList but still has no view tree or layout pass.
        benchmark::DoNotOptimize(
            raster::renderBitmap(handMadeList(content, measurer), {.scale = scale}));
    }
}
BENCHMARK(MeasureAndRasterHandMadeList)->Unit(benchmark::kMicrosecond);

void MeasureRasterAndEncodeHandMadeList(benchmark::State& state) {
    const CardContent content;
    for (auto _ : state) {
        // Each render shapes its texts afresh, as a widget whose content changed does.
        const PangoTextMeasurer measurer(scale);
        benchmark::DoNotOptimize(
            raster::renderPNG(handMadeList(content, measurer), {.scale = scale}));
    }
}
BENCHMARK(MeasureRasterAndEncodeHandMadeList)->Unit(benchmark::kMicrosecond);

void DirectCairoPango(benchmark::State& state) {
    const CardContent content;
    // Each pass includes allocating the bitmap, creating the surface, taking the font lock and
    // shaping the texts.
    for (auto _ : state)
        benchmark::DoNotOptimize(drawDirectlyToBitmap(content));
}
BENCHMARK(DirectCairoPango)->Unit(benchmark::kMicrosecond);

void DirectCairoPangoAndEncode(benchmark::State& state) {
    const CardContent content;
    for (auto _ : state) {
        benchmark::DoNotOptimize(raster::encodePNG(drawDirectlyToBitmap(content)));
    }
}
BENCHMARK(DirectCairoPangoAndEncode)->Unit(benchmark::kMicrosecond);

// The font set loads with the first text of a process; every benchmark above runs after it.
void FirstRenderInProcess(benchmark::State& state) {
    // Renders nothing: it hands over the time main took, in seconds as the library expects, so 50
    // ms becomes 0.05. One iteration is enough, since more would repeat the same number.
    for (auto _ : state)
        state.SetIterationTime(firstRenderMilliseconds / 1000);
}
BENCHMARK(FirstRenderInProcess)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The clock starts before the first measurer exists, so that loading the fonts falls inside
    // the time. Any text measured or drawn earlier in the process would take that cost out of it.
    // The time also covers layout, raster and PNG encoding.
    const auto start = std::chrono::steady_clock::now();
    const CardContent content;
    const PangoTextMeasurer measurer(scale);
    benchmark::DoNotOptimize(raster::renderPNG(layOut(content, measurer), {.scale = scale}));
    firstRenderMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
