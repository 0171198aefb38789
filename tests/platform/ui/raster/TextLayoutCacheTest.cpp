#include "platform/ui/raster/FontLibrary.h"
#include "platform/ui/raster/TextLayoutCache.h"
#include "tests/platform/ui/raster/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui::raster {
namespace {

TEST(TextLayoutCache, SharesALayoutPerRequestAndStaysBounded) {
    TAVRINEL_REQUIRE_FONTS();
    auto lock = FontLibrary::shared().lock();
    TextLayoutCache cache;
    TextRequest request{.text = "Tocar", .font = Font::system(11), .maxWidth = 80};
    auto first = cache.layout(request);
    EXPECT_EQ(cache.layout(request), first);
    // Any field of the request makes another layout.
    TextRequest narrower = request;
    narrower.maxWidth = 20;
    EXPECT_NE(cache.layout(narrower), first);
    TextRequest bolder = request;
    bolder.font.weight = FontWeight::bold;
    EXPECT_NE(cache.layout(bolder), first);

    for (std::size_t i = 0; i < 2 * TextLayoutCache::capacity; ++i) {
        std::string text = "texto " + std::to_string(i);
        cache.layout({.text = text, .font = Font::system(11), .maxWidth = std::nullopt});
        ASSERT_LE(cache.size(), TextLayoutCache::capacity);
    }
    // A layout handed out stays valid after it left the cache.
    EXPECT_EQ(first->lines().size(), 1u);
}

// Each line as drawn: its text and its width.
std::vector<std::pair<std::string, double>> linesOf(const TextLayout& layout) {
    std::vector<std::pair<std::string, double>> lines;
    for (const auto& line : layout.lines()) {
        const char* text = pango_layout_get_text(line.line->layout);
        lines.emplace_back(
            std::string(text + line.line->start_index, static_cast<std::size_t>(line.line->length)),
            line.width);
    }
    return lines;
}

// The cache lends the lines of one layout to the requests of the same text at the same width
// with fewer lines, and tells a long text's layouts how many bytes a line takes. Whatever it
// spares, every layout must come out as one made on its own.
TEST(TextLayoutCache, LayoutsMadeFromEarlierOnesMatchLayoutsMadeAlone) {
    TAVRINEL_REQUIRE_FONTS();
    auto lock = FontLibrary::shared().lock();
    const Size canvas{364, 382};
    std::string uniform, varied, paragraphs;
    for (int i = 0; i < 3000; ++i)
        uniform += "texto longo de exemplo ";
    for (int i = 0; i < 2000; ++i)
        varied += (i % 7 == 0 ? "WWWWWWWW " : i % 3 == 0 ? "iiii ll " : "palavra ");
    for (int i = 0; i < 300; ++i)
        paragraphs += "parágrafo " + std::to_string(i) + " com algum texto\n";
    const std::vector<std::string> texts = {uniform, varied, paragraphs};
    const std::vector<std::optional<double>> widths = {std::nullopt, 120, 119.25, 60};
    const int limits[] = {2, 1, 0, 56, 27, 5, 3};
    for (std::size_t t = 0; t < texts.size(); ++t) {
        TextLayoutCache cache(canvas);
        for (const auto& width : widths) {
            for (int limit : limits) {
                SCOPED_TRACE("text " + std::to_string(t) + " at " +
                             (width ? std::to_string(*width) : "any width") + ", limit " +
                             std::to_string(limit));
                const TextRequest request{.text = texts[t],
                                          .font = Font::system(9, FontWeight::heavy),
                                          .lineLimit = limit,
                                          .maxWidth = width};
                const auto cached = cache.layout(request);
                const TextLayout alone(request, canvas);
                EXPECT_EQ(linesOf(*cached), linesOf(alone));
                EXPECT_EQ(cached->truncated(), alone.truncated());
            }
        }
    }
}

}  // namespace
}  // namespace ui::raster
