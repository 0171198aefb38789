// Golden images of hand-made display lists at scale 2, compared with a small tolerance.
// Set TAVRINEL_UPDATE_GOLDENS=1 to rewrite them; look at every image before committing it.

#include "platform/ui/draw/DisplayListBuilder.h"
#include "platform/ui/layout/Layout.h"
#include "platform/ui/raster/PangoTextMeasurer.h"
#include "platform/ui/raster/Render.h"
#include "platform/ui/view/Views.h"
#include "tests/platform/ui/raster/RasterTestSupport.h"
#include "tests/platform/ui/raster/WidgetPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace ui::raster {
namespace {

using draw::DisplayList;
using Kind = ShapeDescriptor::Kind;
// Rounded rectangles here have the continuous corners the widgets use.
constexpr auto continuous = RoundedCornerStyle::continuous;

// Starts from the TAVRINEL_SOURCE_DIR macro, so a rewrite of the goldens goes to the folder the
// comparison reads, whatever directory the test runs from.
const std::filesystem::path goldenFolder =
    std::filesystem::path(TAVRINEL_SOURCE_DIR) / "tests/platform/ui/golden";

using testing::cobalt;
using testing::glaze;
using testing::ink;
using testing::ink2;
using testing::rgb;
using testing::tile;
using testing::white;

// Replaces the alpha outright instead of multiplying it, and works on its own copy, so shared
// constants such as cobalt stay as they are.
RGBA withAlpha(RGBA color, double alpha) {
    color.alpha = alpha;
    return color;
}

// Builds a display list the way layout does: texts get the frame their measurement gives.
class ListBuilder {
  public:
    // The canvas is only recorded here. No background comes with it, so each list below starts
    // with a fill over its whole canvas.
    explicit ListBuilder(Size canvas) { list_.canvas = canvas; }

    // Commands are kept in call order, and later ones lie over earlier ones, so backgrounds must
    // be added before what sits on them. Without a shape argument the default descriptor is used.
    ListBuilder& fill(Rect frame, RGBA color, ShapeDescriptor shape = {}) {
        list_.commands.push_back(draw::FillShape{frame, shape, color});
        return *this;
    }
    // A text at `origin`, measured at `maxWidth` (or its ideal width).
    Rect text(Point origin, std::string text, Font font, RGBA color,
              std::optional<double> maxWidth = {}, int lineLimit = 0, double tracking = 0) {
        // Measuring has to come before the command is built, because the string is moved into the
        // command and would no longer hold the text.
        auto metrics = measurer_.measure({.text = text,
                                          .font = font,
                                          .tracking = tracking,
                                          .lineLimit = lineLimit,
                                          .maxWidth = maxWidth});
        // The frame is as wide as the measured text, not as wide as maxWidth. With a maxWidth of
        // 276, a short word still gets a frame of its own width.
        Rect frame{origin.x, origin.y, metrics.width, metrics.height};
        list_.commands.push_back(
            draw::DrawText{frame, std::move(text), font, tracking, lineLimit, color, maxWidth});
        // The frame goes back to the caller so that the next item can be placed after it, whatever
        // size the text turned out to have.
        return frame;
    }
    // Measures without adding a command, for callers that need a size before they can choose a
    // position, as when centring or aligning to the right. It applies no tracking and no width
    // limit, so text drawn with either can differ from this result.
    TextMetrics measure(std::string_view text, Font font, int lineLimit = 0) const {
        return measurer_.measure(
            {.text = text, .font = font, .lineLimit = lineLimit, .maxWidth = std::nullopt});
    }
    // Takes the frame as given and measures nothing, so the caller must have sized it with the
    // same font and line limit. Tracking is fixed at 0 and no maximum width is passed on.
    ListBuilder& textIn(Rect frame, std::string text, Font font, RGBA color, int lineLimit = 0) {
        list_.commands.push_back(
            draw::DrawText{frame, std::move(text), font, 0, lineLimit, color, std::nullopt});
        return *this;
    }
    ListBuilder& symbol(Rect frame, std::string name, Font font, RGBA color) {
        list_.commands.push_back(draw::DrawSymbol{frame, std::move(name), font, color});
        return *this;
    }
    // The command shares ownership of the bitmap, so one picture can appear in several commands
    // without a copy and lives as long as the list does.
    ListBuilder& image(Rect frame, std::shared_ptr<const imaging::Bitmap> bitmap) {
        list_.commands.push_back(draw::DrawImage{frame, std::move(bitmap)});
        return *this;
    }
    // Affects the commands that follow until the matching endClip(). The builder doesn't check the
    // balance, so a forgotten endClip() would leave the clip in force for the rest of the list.
    ListBuilder& clip(Rect frame, ShapeDescriptor shape, bool antialiased = true) {
        list_.commands.push_back(draw::PushClip{frame, shape, antialiased});
        return *this;
    }
    ListBuilder& endClip() {
        list_.commands.push_back(draw::PopClip{});
        return *this;
    }
    // Refers to the builder's own list. The functions below return DisplayList by value, so they
    // copy it before their local builder is destroyed.
    const DisplayList& list() const { return list_; }

  private:
    DisplayList list_;
    // The 2 must agree with the scale given to renderPNG in the test body, because measured
    // heights are rounded up to the pixel grid of this scale. At 2 they are multiples of half a
    // point.
    PangoTextMeasurer measurer_{2};
};

// A landscape picture: a sky gradient over a green hill with a sun, 300 x 200 pixels.
std::shared_ptr<imaging::Bitmap> landscape(int width = 300, int height = 200) {
    auto bitmap = std::make_shared<imaging::Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    // Four bytes a pixel and no padding between rows: 1200 bytes a row for the default width of
    // 300.
    bitmap->stride = width * 4;
    // The cast comes first so that the product is computed in std::size_t and not in int.
    bitmap->pixels.resize(static_cast<std::size_t>(bitmap->stride) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Positions are fractions of the size, so the same scene fills the 300 x 200 picture
            // and the 200 x 300 one, merely stretched.
            double u = double(x) / width, v = double(y) / height;
            // Both sums stay below 211 because v is under 1, so no channel can spill into its
            // neighbour when they are packed into one word.
            int r = int(90 + 120 * v), g = int(150 + 60 * v), b = 235;
            // The radius is a fraction too: at 300 x 200 the sun is an ellipse reaching 30 pixels
            // sideways and 20 up and down, around (216, 60).
            if (std::hypot(u - 0.72, v - 0.3) < 0.1)
                r = 255, g = 205, b = 60;
            // Tested after the sun, so the hill would win where they met. They don't: the sun ends
            // above v = 0.4 and the hill's crest is no higher than v = 0.5. The factor 6.3 gives
            // about one full wave across the width.
            if (v > 0.62 + 0.12 * std::sin(u * 6.3))
                r = 40, g = int(140 - 40 * v), b = 60;
            // Alpha is always 255, so the colour channels are the same with or without
            // premultiplication.
            std::uint32_t word = 0xFF000000u | (r << 16) | (g << 8) | b;
            // Copies the word in the machine's own byte order and asks for no alignment of the
            // destination.
            std::memcpy(bitmap->pixels.data() + y * bitmap->stride + 4 * x, &word, 4);
        }
    }
    return bitmap;
}

// Covers the shape fills: both corner styles at the same size and radius, capsule ends, thin
// tracks, blending, and edges between pixels.
DisplayList shapes() {
    ListBuilder b({220, 120});
    b.fill({0, 0, 220, 120}, glaze);
    b.fill({12, 12, 90, 60}, cobalt, {Kind::roundedRectangle, 22, continuous});
    b.fill({118, 12, 90, 60}, cobalt, {Kind::roundedRectangle, 22, RoundedCornerStyle::circular});
    b.fill({12, 84, 60, 24}, tile, {Kind::capsule});
    // A progress track with a quarter fill, 3 points high with capsule ends.
    b.fill({132, 84, 76, 3}, tile, {Kind::roundedRectangle, 1.5, continuous});
    b.fill({132, 84, 19, 3}, cobalt, {Kind::roundedRectangle, 1.5, continuous});
    // Overlapping squares at half opacity, each drawn on its own as views with opacity are.
    b.fill({132, 94, 20, 14}, {0.85, 0.2, 0.2, 0.5});
    // The squares share a band 10 points wide, from x = 142 to 152. Two layers at alpha 0.5 cover
    // 1 - 0.5 * 0.5 = 0.75 of what lies behind, so the band must come out stronger than either
    // square alone.
    b.fill({142, 94, 20, 14}, {0.85, 0.2, 0.2, 0.5});
    // At scale 2 the top edge falls at pixel 188.5 and the bottom at 215.5, so both need
    // antialiasing, while the left and right edges, at 344 and 417, fall on whole pixels.
    b.fill({172, 94.25, 36.5, 13.5}, cobalt, {Kind::roundedRectangle, 3, continuous});
    return b.list();
}

DisplayList texts() {
    ListBuilder b({300, 194});
    b.fill({0, 0, 300, 194}, glaze);
    double x = 12;
    for (auto weight :
         {FontWeight::regular, FontWeight::semibold, FontWeight::bold, FontWeight::heavy}) {
        // Heavier weights are wider, so each word starts 10 points after the measured end of the
        // one before, not at a fixed step.
        x += b.text({x, 10}, "Peso", Font::system(13, weight), ink).width + 10;
    }
    b.text({12, 30}, "MEDIA PLAYER", Font::system(9.5, FontWeight::bold), ink2, {}, 1, 0.6);
    b.text({120, 30}, "🧩 🎵 Emoji 🚀", Font::system(12), ink);
    double y = 48;
    for (double size : {9.0, 10.5, 11.5, 14.0, 17.0}) {
        // Each line moves the next one down by its own rounded height plus 2. At 9 points the
        // height is 11, so the second line starts at 48 + 11 + 2 = 61.
        y += b.text({12, y}, "Ação rápida às 12:45", Font::system(size), ink).height + 2;
    }
    // Wrapped to two lines and cut with an ellipsis, beside its full three lines.
    const char* message = "Este plugin foi removido. Instale de novo pela Loja do Tavrinel.";
    Rect cut = b.text({190, 48}, message, Font::system(11.5), ink2, 98, 2);
    // Starts 4 points under the cut text. Two lines at 11.5 points measure 27.5 high, which puts
    // this one at y = 79.5.
    b.text({190, 52 + cut.height}, message, Font::system(11.5), ink2, 98);
    // A one-line text in a wider frame starts at the frame's leading edge, shown over a tint.
    b.fill({12, 170, 276, 14}, tile);
    b.text({12, 170}, "Alinhado", Font::system(11.5, FontWeight::semibold), cobalt, 276, 1);
    return b.list();
}

DisplayList symbols() {
    ListBuilder b({252, 108});
    b.fill({0, 0, 252, 108}, glaze);
    const char* names[] = {"backward.fill",
                           "play.fill",
                           "pause.fill",
                           "forward.fill",
                           "star.fill",
                           "star",
                           "heart.fill",
                           "circle",
                           "arrow.clockwise",
                           "xmark",
                           "plus",
                           "checkmark",
                           "chevron.right",
                           "folder",
                           "calendar",
                           "trash",
                           "gear",
                           "bell",
                           "music.note",
                           "magnifyingglass",
                           "link",
                           "speaker.wave.2.fill",
                           "shuffle",
                           "wifi"};
    // The bound is written out and must match the length of names: a larger one would read past
    // the array, a smaller one would leave symbols untested.
    for (int i = 0; i < 24; ++i) {
        // Eight symbols a row. The integer division i / 8 gives the row, so i = 9 lands in column
        // 1 of row 1, at (42, 42). The last frame ends at (250, 102), inside the canvas.
        Rect frame{12 + (i % 8) * 30.0, 10 + (i / 8) * 32.0, 28, 28};
        // Chosen by position and not by name: the second symbol is drawn light on a filled button.
        // Reordering names would give this look to another symbol.
        if (i == 1) {
            b.fill(frame, cobalt, {Kind::roundedRectangle, 4, continuous});
            b.symbol(frame, names[i], Font::system(13, FontWeight::semibold), glaze);
        } else {
            b.symbol(frame, names[i], Font::system(12, FontWeight::semibold), cobalt);
        }
    }
    return b.list();
}

DisplayList images() {
    ListBuilder b({260, 130});
    b.fill({0, 0, 260, 130}, glaze);
    auto picture = landscape();
    // Artwork: filled into a 40 x 40 square and clipped to its rounded outline.
    b.clip({12, 12, 40, 40}, {Kind::roundedRectangle, 6, continuous});
    // At 40 points high the 3:2 picture is 60 wide. The extra 20 points are split evenly, hence x
    // = 12 - 10 = 2, and the clip cuts off both sides.
    b.image({2, 12, 60, 40}, picture);
    b.endClip();
    // A 118-point artwork square from a portrait picture.
    b.clip({64, 6, 118, 118}, {Kind::roundedRectangle, 6, continuous});
    b.image({64, -29.5, 118, 177}, landscape(200, 300));
    b.endClip();
    // A media picture area, clipped without antialiasing, with its badge.
    b.fill({190, 6, 64, 80}, {0, 0, 0, 1});
    // These edges fall on whole pixels at scale 2, so a clip without antialiasing still follows
    // them exactly.
    b.clip({190, 6, 64, 80}, {}, false);
    b.image({162.5, 6, 120, 80}, picture);
    auto badge = b.measure("AO VIVO", Font::system(9, FontWeight::bold));
    // The box has to go in before the text to lie under it, so its size comes from a measurement.
    // The extra 10 and 4 points leave 5 at each side and 2 above and below, which is why the text
    // starts at (203, 16).
    b.fill({198, 14, badge.width + 10, badge.height + 4}, {0, 0, 0, 0.6},
           {Kind::roundedRectangle, 3, continuous});
    b.text({203, 16}, "AO VIVO", Font::system(9, FontWeight::bold), white);
    b.endClip();
    // Shrunk a lot: smooth, not speckled.
    b.image({12, 64, 30, 20}, picture);
    return b.list();
}

// A medium card made by hand as layout would: stripe, header, titles, two rows, progress and
// buttons.
DisplayList handMadeMediumCard() {
    // Same canvas as the tree-medium goldens. Content keeps 12 points from the sides, so it runs
    // from x = 12 to x = 352, a width of 340.
    ListBuilder b({364, 170});
    b.fill({0, 0, 364, 170}, glaze);
    b.fill({0, 0, 364, 4}, cobalt);
    b.fill({12, 16, 20, 20}, tile, {Kind::roundedRectangle, 4, continuous});
    // The icon centred in its box, as its frame places it.
    double icon = b.measure("🎧", Font::system(12)).width;
    // Half of the room left over goes before the icon: one 16 points wide would start at x = 14.
    b.text({12 + (20 - icon) / 2, 16}, "🎧", Font::system(12), ink, 20);
    b.text({38, 20.25}, "PODCASTS", Font::system(9.5, FontWeight::bold), ink2, {}, 1, 0.6);
    // Placed by hand and not measured: the right edge is 318.5 + 33.5 = 352, and the text starts 5
    // points in. A longer badge text needs new numbers here.
    b.fill({318.5, 18.5, 33.5, 15}, cobalt, {Kind::roundedRectangle, 3, continuous});
    b.text({323.5, 20.5}, "novo", Font::system(9, FontWeight::heavy), white, {}, 1);
    Rect title = b.text({12, 42}, "Episódio 42: como os widgets desenham o texto",
                        Font::system(14, FontWeight::semibold), ink, 340, 2);
    // Placed from the title's returned frame, so it follows the wrapping: a one-line title is 17
    // high and puts it at y = 61, a two-line title is 33.5 high and puts it at 77.5.
    Rect subtitle = b.text({12, title.maxY() + 2}, "Tavrinel Rádio · 38 min restantes",
                           Font::system(11.5), ink2, 340, 1);
    double y = subtitle.maxY() + 6;
    for (auto [text, detail] :
         {std::pair{"Capítulo 3 — Pango", "12:04"}, std::pair{"Capítulo 4 — Cairo", "18:30"}}) {
        // A line at 11.5 points is 14 high, so the 12-point mark is centred on it by starting 1
        // lower.
        b.fill({12, y + 1, 3, 12}, cobalt);
        b.text({21, y}, text, Font::system(11.5), ink, 280, 1);
        auto d = b.measure(detail, Font::system(10.5), 1);
        // Ends at the content edge, x = 352, which is why the width must be known first. The
        // detail is 13 high against the row's 14, so half a point centres it.
        b.textIn({352 - d.width, y + 0.5, d.width, d.height}, detail, Font::system(10.5), ink2, 1);
        // The row's height of 14 plus a gap of 5, the spacing that mediumCard() gives its rows.
        y += 19;
    }
    b.fill({12, 131, 340, 3}, tile, {Kind::roundedRectangle, 1.5, continuous});
    b.fill({12, 131, 85, 3}, cobalt, {Kind::roundedRectangle, 1.5, continuous});
    double x = 12;
    for (auto [label, symbol] :
         {std::pair{"Voltar", "backward.fill"}, std::pair{"Tocar", "play.fill"},
          std::pair{"Avançar", "forward.fill"}, std::pair{"Favorito", "star.fill"}}) {
        // Four buttons with gaps of 6 share the 340 points: (340 - 18) / 4 = 80.5, and so x
        // advances by 86.5.
        Rect button{x, 140, 80.5, 26};
        b.fill(button, withAlpha(cobalt, 0.12), {Kind::roundedRectangle, 4, continuous});
        auto font = Font::system(11, FontWeight::semibold);
        auto size = b.measure(label, font, 1);
        // Symbol, gap and label are centred as one group. A label 40 points wide makes 57, which
        // leaves 11.75 on each side. The label then starts 11 + 6 = 17 after the group's left
        // edge.
        double contentWidth = 11 + 6 + size.width;
        double left = button.x + (button.width - contentWidth) / 2;
        b.symbol({left, 147.5, 11, 11}, symbol, font, cobalt);
        b.text({left + 17, 140 + (26 - size.height) / 2}, label, font, cobalt, {}, 1);
        x += 86.5;
    }
    return b.list();
}

// --- Real view trees, laid out by the layout engine ---------------------------------------------

// A colour that follows the appearance, given as 0xRRGGBB for light and dark.
Color adaptive(std::uint32_t light, std::uint32_t dark) {
    // The two values are captured by copy because the function runs later, once an appearance is
    // known. Whatever is not dark gets the light value.
    return Color::dynamic(
        [=](Appearance appearance) { return rgb(appearance == Appearance::dark ? dark : light); });
}

// The widgets' palette, light and dark.
struct Palette {
    // These members share their names with the fixed colours used by the hand-made lists, but they
    // are resolved for the appearance given to laidOut().
    Color cobalt = adaptive(0x2747C8, 0x8DA4FF);
    Color glaze = adaptive(0xFAFBFE, 0x171D3A);
    Color tile = adaptive(0xEEF1F9, 0x0E1228);
    Color ink = adaptive(0x111C4A, 0xEEF1FB);
    Color ink2 = adaptive(0x53608F, 0x9AA5CF);
};

RoundedRectangle rounded(double radius) {
    return RoundedRectangle(radius, RoundedCornerStyle::continuous);
}

View header(const Palette& p, const std::string& icon, const std::string& name,
            const std::string& badge) {
    // The spacer takes up the free width and so pushes the badge to the trailing edge. An empty
    // badge leaves an empty view in its place.
    return HStack(VerticalAlignment::center, 6,
                  {Text(icon).font(Font::system(12)).frame(20, 20).background(p.tile, rounded(4)),
                   Text(name)
                       .font(Font::system(9.5, FontWeight::bold))
                       .tracking(0.6)
                       .foregroundStyle(p.ink2)
                       .lineLimit(1),
                   Spacer(0),
                   badge.empty() ? View()
                                 : Text(badge)
                                       .font(Font::system(9, FontWeight::heavy))
                                       .foregroundStyle(Color::white())
                                       .padding(Edges::horizontal, 5)
                                       .padding(Edges::vertical, 2)
                                       .background(p.cobalt, rounded(3))});
}

View button(const Palette& p, const std::string& title, const std::string& symbol, bool labels) {
    // Both branches are converted to View so that the conditional has a single type, whatever the
    // modifiers return.
    View label = labels
                     ? View(Label(title, symbol).font(Font::system(11, FontWeight::semibold)))
                     : View(Image::systemName(symbol).font(Font::system(12, FontWeight::semibold)));
    // The unlimited maximum width lets the buttons of a row share it. The background comes after
    // the frame, so the tint covers the whole button and not just its label.
    return Link("tavrinel://widget/demo/" + title,
                label.lineLimit(1)
                    .foregroundStyle(p.cobalt)
                    .frame(FlexibleFrame{.maxWidth = infinity, .minHeight = 26})
                    .background(p.cobalt.opacity(0.12), rounded(4)));
}

View progress(const Palette& p, double fraction) {
    // The width is known only during layout, so the bar is built in a callback. It captures the
    // palette and the fraction by copy because it can run after this function has returned. With
    // 340 points and 0.25 the bar is 85 wide, as in the hand-made card.
    return GeometryReader([=](const GeometryProxy& proxy) {
               return View(ZStack(
                   Alignment::leading,
                   {Rectangle().fill(p.tile),
                    Rectangle().fill(p.cobalt).frame(fraction * proxy.size.width, std::nullopt)}));
           })
        .frame(std::nullopt, 3)
        .clipShape(rounded(1.5));
}

View card(const Palette& p, View content) {
    // Padding is applied before the expanding frame, so the content stays 12 points inside it and
    // starts at y = 4 + 12 = 16. The top-leading alignment keeps content smaller than the card
    // from being centred.
    return VStack(HorizontalAlignment::center, 0,
                  {Rectangle().fill(p.cobalt).frame(std::nullopt, 4),
                   content.padding(12).frame(FlexibleFrame{.maxWidth = infinity,
                                                           .maxHeight = infinity,
                                                           .alignment = Alignment::topLeading})})
        .containerBackground(p.glaze);
}

// The medium card: header, a title that wraps and is cut at two lines, subtitle, two rows,
// progress and four labelled buttons.
View mediumCard() {
    Palette p;
    std::vector<View> rows;
    for (auto [text, detail] :
         {std::pair{"Capítulo 3 — Pango", "12:04"}, std::pair{"Capítulo 4 — Cairo", ""}}) {
        // The second row has an empty detail, so a row without one is covered too.
        rows.push_back(HStack(
            VerticalAlignment::center, 6,
            {Rectangle().fill(p.cobalt).frame(3, 12),
             Text(text).font(Font::system(11.5)).foregroundStyle(p.ink).lineLimit(1), Spacer(4),
             std::string(detail).empty() ? View()
                                         : View(Text(detail)
                                                    .font(Font::system(10.5))
                                                    .foregroundStyle(p.ink2)
                                                    .lineLimit(1))}));
    }
    // The spacer before the progress bar absorbs the spare height and keeps the bar and buttons at
    // the bottom. The last button has an empty symbol name, which the measurer doesn't know, so a
    // label without its symbol is covered as well.
    View column = VStack(
        HorizontalAlignment::leading, 6,
        {header(p, "🎧", "PODCASTS", "novo"),
         VStack(HorizontalAlignment::leading, 2,
                {Text("Episódio 42: como os widgets desenham o texto quando ele não cabe")
                     .font(Font::system(14, FontWeight::semibold))
                     .foregroundStyle(p.ink)
                     .lineLimit(2),
                 Text("Tavrinel Rádio")
                     .font(Font::system(11.5))
                     .foregroundStyle(p.ink2)
                     .lineLimit(1)}),
         VStack(HorizontalAlignment::leading, 5, rows), Spacer(0), progress(p, 0.25),
         HStack(VerticalAlignment::center, 6,
                {button(p, "Voltar", "backward.fill", true), button(p, "Tocar", "play.fill", true),
                 button(p, "Avançar", "forward.fill", true), button(p, "Sem símbolo", "", true)})});
    return card(p, column);
}

// The small card: header, artwork filled into a rounded square, title, and icon-only buttons.
View smallCard() {
    Palette p;
    auto picture = landscape();
    // The order matters: filling makes the 3:2 picture 60 x 40, the frame then reserves 40 x 40,
    // and the clip, applied last, cuts what sticks out of that frame.
    View artwork = Image(picture)
                       .resizable()
                       .aspectRatio(std::nullopt, ContentMode::fill)
                       .frame(40, 40)
                       .clipShape(rounded(6));
    View column = VStack(
        HorizontalAlignment::leading, 6,
        {header(p, "🧩", "TAVRINEL", ""), Spacer(0),
         HStack(VerticalAlignment::bottom, 8, {artwork, Spacer(0)}),
         Text("Um título longo que ocupa duas linhas")
             .font(Font::system(14, FontWeight::semibold))
             .foregroundStyle(p.ink)
             .lineLimit(2),
         progress(p, 0.6),
         HStack(VerticalAlignment::center, 6,
                {button(p, "Tocar", "play.fill", false), button(p, "Estrela", "star.fill", false),
                 button(p, "Mais", "plus", false)})});
    return card(p, column);
}

// Runs the path from view tree to commands: layout first, with the appearance and a measurer, then
// the display list from its result. The measurer is created on the first call and shared by later
// ones, at the same scale 2 as the rendering.
DisplayList laidOut(const View& view, Size canvas, Appearance appearance) {
    static const PangoTextMeasurer measurer(2);
    return draw::makeDisplayList(layoutTree(view, canvas, appearance, measurer));
}

// The name serves as both the golden's name and, without dashes, the test's. The list is made by a
// function because building it measures text, which must wait until the test runs and SetUp() has
// dealt with the fonts.
struct Golden {
    const char* name;
    std::function<DisplayList()> make;
};

// GoogleTest finds this by argument lookup and prints the name for a parameter, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Golden& golden, std::ostream* os) {
    *os << golden.name;
}

class GoldenTest : public ::testing::TestWithParam<Golden> {
  protected:
    void SetUp() override { TAVRINEL_REQUIRE_FONTS(); }
};

TEST_P(GoldenTest, MatchesTheStoredImage) {
    const auto& golden = GetParam();
    testing::expectMatchesGolden(renderPNG(golden.make(), {.scale = 2}), goldenFolder, golden.name);
}

INSTANTIATE_TEST_SUITE_P(
    DisplayLists, GoldenTest,
    ::testing::Values(Golden{"shapes", shapes}, Golden{"texts", texts}, Golden{"symbols", symbols},
                      Golden{"images", images}, Golden{"medium-card", handMadeMediumCard},
                      Golden{"tree-medium-light",
                             [] {
                                 return laidOut(mediumCard(), {364, 170}, Appearance::light);
                             }},
                      Golden{"tree-medium-dark",
                             [] {
                                 return laidOut(mediumCard(), {364, 170}, Appearance::dark);
                             }},
                      Golden{"tree-small-light",
                             [] {
                                 return laidOut(smallCard(), {170, 170}, Appearance::light);
                             }}),
    [](const auto& test) {
        // GoogleTest doesn't accept dashes in test names, so "medium-card" becomes "mediumcard"
        // here while the golden keeps its dash. Names must still differ once the dashes are gone.
        std::string name = test.param.name;
        std::erase(name, '-');
        return name;
    });

}  // namespace
}  // namespace ui::raster
