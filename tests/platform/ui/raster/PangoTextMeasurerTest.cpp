#include "platform/ui/draw/DisplayList.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/raster/PangoTextMeasurer.h"
#include "platform/ui/raster/Render.h"
#include "platform/ui/raster/SymbolCatalog.h"
#include "platform/ui/raster/TextLayout.h"
#include "platform/ui/text/SystemFontMetrics.h"
#include "tests/platform/ui/raster/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace ui {
namespace {

constexpr const char* pangram = "The quick brown fox jumps over the lazy dog";

class PangoTextMeasurerTest : public ::testing::Test {
  protected:
    void SetUp() override { TAVRINEL_REQUIRE_FONTS(); }

    TextMetrics measure(std::string_view text, Font font, std::optional<double> maxWidth = {},
                        int lineLimit = 0, double tracking = 0) const {
        return measurer.measure({.text = text,
                                 .font = font,
                                 .tracking = tracking,
                                 .lineLimit = lineLimit,
                                 .maxWidth = maxWidth});
    }

    PangoTextMeasurer measurer{2};
};

TEST_F(PangoTextMeasurerTest, WrapsUnderAWidthAndReportsItsWidestLine) {
    auto ideal = measure(pangram, Font::system(14, FontWeight::semibold));
    EXPECT_EQ(ideal.lines, 1);
    EXPECT_GT(ideal.width, 146);

    struct Case {
        double width;
        int minLines;
    };
    for (auto [width, minLines] : {Case{146, 2}, Case{80, 4}, Case{ideal.width - 1, 2}}) {
        SCOPED_TRACE(width);
        auto wrapped = measure(pangram, Font::system(14, FontWeight::semibold), width);
        EXPECT_GE(wrapped.lines, minLines);
        EXPECT_LE(wrapped.width, width);
        EXPECT_GT(wrapped.width, width / 2);
        EXPECT_FALSE(wrapped.truncated);
    }
    // A text given at least its ideal width keeps one line.
    auto roomy = measure(pangram, Font::system(14, FontWeight::semibold), ideal.width);
    EXPECT_EQ(roomy.lines, 1);
    EXPECT_EQ(roomy.width, ideal.width);
    EXPECT_EQ(measure(pangram, Font::system(14, FontWeight::semibold), infinity).width,
              ideal.width);
}

TEST_F(PangoTextMeasurerTest, HeightIsWholeLinesRoundedUpToThePixelGrid) {
    // Line height 1.1934 em: 14 pt is 16.71 a line, 9.5 pt is 11.34.
    struct Case {
        double size;
        double width;
        int lineLimit;
        double scale;
        int lines;
        double height;
    };
    for (auto c : {Case{14, 146, 2, 2, 2, 33.5}, Case{9.5, 400, 1, 2, 1, 11.5},
                   Case{9.5, 400, 1, 3, 1, 35.0 / 3}, Case{9.5, 400, 1, 1, 1, 12},
                   Case{17, 400, 0, 2, 1, 20.5}}) {
        SCOPED_TRACE(c.size);
        PangoTextMeasurer atScale(c.scale);
        auto metrics = atScale.measure({.text = pangram,
                                        .font = Font::system(c.size, FontWeight::semibold),
                                        .lineLimit = c.lineLimit,
                                        .maxWidth = c.width});
        EXPECT_EQ(metrics.lines, c.lines);
        EXPECT_DOUBLE_EQ(metrics.height, c.height);
        // Drawn on baselines a line height apart, the first an ascent below the top.
        auto shaped = std::dynamic_pointer_cast<const raster::TextLayout>(metrics.shaped);
        ASSERT_TRUE(shaped);
        EXPECT_DOUBLE_EQ(shaped->baseline(0), SystemFontMetrics::ascent * c.size);
        EXPECT_DOUBLE_EQ(
            shaped->baseline(c.lines - 1),
            shaped->baseline(0) + (c.lines - 1) * SystemFontMetrics::lineHeight * c.size);
    }
    // An empty text still takes one line.
    auto empty = measure("", Font::system(12));
    EXPECT_EQ(empty.lines, 1);
    EXPECT_EQ(empty.width, 0);
    EXPECT_DOUBLE_EQ(empty.height, 14.5);
}

TEST_F(PangoTextMeasurerTest, LineLimitCutsTheLastKeptLineWithAnEllipsis) {
    const Font font = Font::system(11.5);
    auto full = measure(pangram, font, 60);
    ASSERT_GT(full.lines, 2);
    EXPECT_FALSE(full.truncated);

    auto two = measure(pangram, font, 60, 2);
    EXPECT_EQ(two.lines, 2);
    EXPECT_TRUE(two.truncated);
    EXPECT_LE(two.width, 60);

    // A limit the text stays within changes nothing; values below one act as one.
    auto generous = measure(pangram, font, 60, full.lines);
    EXPECT_EQ(generous.lines, full.lines);
    EXPECT_FALSE(generous.truncated);
    EXPECT_EQ(measure(pangram, font, 60, -3).lines, 1);

    // The limit counts lines across paragraphs, and a cut after a paragraph still shows.
    auto paragraphs = measure("Um\nDois\nTrês\nQuatro", font, 200, 2);
    EXPECT_EQ(paragraphs.lines, 2);
    EXPECT_TRUE(paragraphs.truncated);
    EXPECT_GT(paragraphs.width, measure("Dois", font).width);

    // Measured without a width, each paragraph is one line, cut the same way.
    auto ideal = measure("Um\nDois\nTrês", font, std::nullopt, 1);
    EXPECT_EQ(ideal.lines, 1);
    EXPECT_TRUE(ideal.truncated);
    EXPECT_GT(ideal.width, measure("Um", font).width);
}

TEST_F(PangoTextMeasurerTest, WhatCannotBeCutOverflowsTheWidthGiven) {
    // Layout probes a text's smallest width with 0: a one-line text is then as wide as the
    // ellipsis alone, and a grapheme wider than the room stays whole.
    const double ellipsis = measure("\u2026", Font::system(12)).width;
    auto zero = measure("Olá mundo", Font::system(12), 0, 1);
    EXPECT_EQ(zero.lines, 1);
    EXPECT_TRUE(zero.truncated);
    EXPECT_EQ(zero.width, ellipsis);

    auto narrow = measure("W", Font::system(17), 3);
    EXPECT_EQ(narrow.lines, 1);
    EXPECT_EQ(narrow.width, measure("W", Font::system(17)).width);
}

TEST_F(PangoTextMeasurerTest, WithNoRoomEveryGraphemeIsALine) {
    struct Case {
        const char* text;
        int lineLimit;
        int lines;
        bool truncated;
    };
    for (auto c :
         {Case{"novo", 0, 4, false}, Case{"a b", 0, 2, false}, Case{"🧩🎵", 0, 2, false},
          Case{"ab\ncd", 0, 4, false}, Case{"", 0, 1, false}, Case{"novo", 2, 2, true},
          Case{"novo", 4, 4, false}, Case{"novo", 1, 1, true}}) {
        SCOPED_TRACE(c.text);
        auto metrics = measure(c.text, Font::system(12), 0, c.lineLimit);
        EXPECT_EQ(metrics.lines, c.lines);
        EXPECT_EQ(metrics.truncated, c.truncated);
        // As wide as the widest grapheme or the ellipsis; nothing for an empty text.
        EXPECT_EQ(metrics.width > 0, *c.text != '\0');
        EXPECT_LE(metrics.width, std::max(measure(c.text, Font::system(12)).width,
                                          measure("\u2026", Font::system(12)).width));
        EXPECT_DOUBLE_EQ(metrics.height, c.lines == 1 ? 14.5 : std::ceil(c.lines * 14.32 * 2) / 2);
    }
}

TEST_F(PangoTextMeasurerTest, TrackingWidensBetweenCharactersOnly) {
    const Font font = Font::system(12);
    const double plain = measure("abcd", font).width;
    EXPECT_NEAR(measure("abcd", font, {}, 0, 1).width, plain + 3, 1.0 / 512);
    EXPECT_NEAR(measure("abcd", font, {}, 0, -0.5).width, plain - 1.5, 1.0 / 512);
    // One character: nothing to space out.
    EXPECT_NEAR(measure("a", font, {}, 0, 2).width, measure("a", font).width, 1.0 / 512);
}

TEST_F(PangoTextMeasurerTest, HeavierWeightsAreWider) {
    double previous = 0;
    for (auto weight : {FontWeight::regular, FontWeight::semibold, FontWeight::bold,
                        FontWeight::heavy, FontWeight::black}) {
        SCOPED_TRACE(static_cast<int>(weight));
        double width = measure("TAVRINEL", Font::system(12, weight)).width;
        EXPECT_GT(width, previous);
        previous = width;
    }
}

TEST_F(PangoTextMeasurerTest, SmallTextIsLoosenedAndLargeTextTightened) {
    // The same text scaled from 9 to 17 points: wider per point at 9, narrower at 17.
    const double perPointAt12 = measure(pangram, Font::system(12)).width / 12;
    EXPECT_GT(measure(pangram, Font::system(9)).width / 9, perPointAt12 * 1.01);
    EXPECT_LT(measure(pangram, Font::system(17)).width / 17, perPointAt12 * 0.99);
}

TEST_F(PangoTextMeasurerTest, EmojiAreMeasuredFromTheColourFont) {
    // A missing glyph would measure as a narrow box or, with a bitmap font left unscaled,
    // many times the font size.
    for (const char* emoji : {"🧩", "🎵", "🚀"}) {
        SCOPED_TRACE(emoji);
        auto metrics = measure(emoji, Font::system(12));
        EXPECT_GT(metrics.width, 12);
        EXPECT_LT(metrics.width, 18);
        EXPECT_EQ(metrics.lines, 1);
    }
}

// The rasteriser lays each text out again at the width its frame got, which is the width the
// text reported: that must give the same lines, for any width the text was first given.
TEST_F(PangoTextMeasurerTest, LayingOutAgainAtTheReportedWidthKeepsTheLines) {
    const std::vector<std::string> texts = {
        pangram,
        "Este plugin foi removido. Instale de novo pela Loja do Tavrinel.",
        "Supercalifragilisticexpialidocious palavras",
        "Ação rápida — 12:45 · 3 itens\nsegundo parágrafo",
        "🧩 Emoji 🎵 mixed 🚀 ends 🎵",
    };
    int checked = 0;
    for (const auto& text : texts) {
        for (double size : {9.5, 14.0}) {
            for (double tracking : {0.0, 0.6, -0.5}) {
                for (int lineLimit : {0, 1, 2}) {
                    TextRequest request{.text = text,
                                        .font = Font::system(size, FontWeight::semibold),
                                        .tracking = tracking,
                                        .lineLimit = lineLimit,
                                        .maxWidth = std::nullopt};
                    std::vector<std::optional<double>> widths{std::nullopt};
                    for (double w = 0; w < 260; w += 21.7)
                        widths.emplace_back(w);
                    for (const auto& width : widths) {
                        request.maxWidth = width;
                        auto first = measurer.measure(request);
                        // What overflows is drawn at the width it was given, not its own.
                        if (width && first.width > *width)
                            continue;
                        request.maxWidth = first.width;
                        auto again = measurer.measure(request);
                        ASSERT_EQ(again.lines, first.lines)
                            << text << " at " << size << " pt, tracking " << tracking << ", limit "
                            << lineLimit << ", width " << width.value_or(-1);
                        ASSERT_EQ(again.width, first.width);
                        ASSERT_EQ(again.truncated, first.truncated);
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// Every text a plugin might publish measures and draws: the public list of naughty strings, and
// by hand what it leaves out (line breaks, NUL, bytes that are not UTF-8, a very long text).
TEST_F(PangoTextMeasurerTest, OddTextsMeasureAndDrawConsistently) {
    std::vector<std::string> texts;
    std::ifstream file(std::string(TAVRINEL_TESTDATA_DIR) + "/naughty-strings/blns.txt");
    ASSERT_TRUE(file);
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] != '#')
            texts.push_back(line);
    }
    ASSERT_GT(texts.size(), 400u);
    for (std::string extra :
         {std::string("a\nb\r\nc\rd"), std::string("\n\n\n"), std::string("nul\0inside", 11),
          std::string("\xE2"), std::string("a\xC3"), std::string("\xFF\xFE\xFD"),
          std::string("\xED\xA0\x80 surrogate"), std::string("\u2028\u2029 separators"),
          std::string(2000, 'x')}) {
        texts.push_back(extra);
    }

    draw::DisplayList list{{400, 400}, {}, std::nullopt};
    for (const auto& text : texts) {
        for (std::optional<double> width :
             {std::optional<double>(), std::optional<double>(0), std::optional<double>(37.5),
              std::optional<double>(146)}) {
            for (int lineLimit : {0, 2}) {
                TextRequest request{.text = text,
                                    .font = Font::system(11.5),
                                    .lineLimit = lineLimit,
                                    .maxWidth = width};
                auto first = measurer.measure(request);
                ASSERT_GE(first.lines, 1) << text;
                ASSERT_TRUE(std::isfinite(first.width) && std::isfinite(first.height)) << text;
                if (!width || first.width <= *width) {
                    request.maxWidth = first.width;
                    auto again = measurer.measure(request);
                    ASSERT_EQ(again.lines, first.lines) << text << " at " << width.value_or(-1);
                }
                list.commands.push_back(draw::DrawText{{0, 0, first.width, first.height},
                                                       text,
                                                       Font::system(11.5),
                                                       0,
                                                       lineLimit,
                                                       {0, 0, 0, 1},
                                                       width});
            }
        }
    }
    auto bitmap = raster::renderBitmap(list, {.scale = 1});
    EXPECT_EQ(bitmap.width, 400);
}

TEST_F(PangoTextMeasurerTest, NoMoreIsLaidOutThanTheCanvasCanShow) {
    // On a 200 x 100 canvas, 13-point lines are 15.5 points apart: 7 lines show, and one more
    // is laid out, cut with an ellipsis, whatever the lines asked for.
    const PangoTextMeasurer onCanvas(2, Size{200, 100});
    const Font font = Font::system(13);
    std::string lines;
    for (int i = 0; i < 10'000; ++i)
        lines += "linha\n";
    struct Case {
        std::optional<double> width;
        int lineLimit;
        int lines;
    };
    for (const auto& c : {Case{std::nullopt, 0, 8}, Case{150, 0, 8}, Case{0.0, 0, 8},
                          Case{150, 100, 8}, Case{150, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << c.width.value_or(-1) << " " << c.lineLimit);
        const auto metrics = onCanvas.measure(
            {.text = lines, .font = font, .lineLimit = c.lineLimit, .maxWidth = c.width});
        EXPECT_EQ(metrics.lines, c.lines);
        EXPECT_TRUE(metrics.truncated);
    }
    // A paragraph on one line is cut once it is at least twice as wide as the canvas (far short
    // of the 700 000 points of the whole); a shorter one is measured whole, as on any canvas.
    const std::string word(100'000, 'x');
    const auto cut = onCanvas.measure({.text = word, .font = font});
    EXPECT_GE(cut.width, 400);
    EXPECT_LT(cut.width, 50'000);
    EXPECT_EQ(onCanvas.measure({.text = pangram, .font = font}).width,
              measure(pangram, font).width);
}

TEST_F(PangoTextMeasurerTest, SymbolsFollowTheFontSize) {
    for (double size : {12.0, 13.0, 20.0}) {
        SCOPED_TRACE(size);
        auto play = measurer.measureSymbol("play.fill", Font::system(size, FontWeight::semibold));
        ASSERT_TRUE(play);
        EXPECT_DOUBLE_EQ(play->height, size);
        EXPECT_DOUBLE_EQ(play->width, size);
    }
    // Two glyphs side by side: twice as wide.
    auto both = measurer.measureSymbol("playpause.fill", Font::system(12));
    ASSERT_TRUE(both);
    EXPECT_DOUBLE_EQ(both->width, 24);
}

TEST_F(PangoTextMeasurerTest, UnknownSymbolsAreAbsent) {
    for (const char* name : {"", "play.fil", "PLAY.FILL", "not.a.symbol", "play.fill "}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(measurer.measureSymbol(name, Font::system(12)));
    }
}

TEST_F(PangoTextMeasurerTest, EveryCatalogSymbolHasItsGlyphsInTheFont) {
    auto names = raster::SymbolCatalog::names();
    EXPECT_GE(names.size(), 50u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        if (i > 0) {
            EXPECT_LT(names[i - 1], names[i]) << "names must be unique";
        }
        EXPECT_TRUE(measurer.measureSymbol(names[i], Font::system(12)));
    }
}

TEST_F(PangoTextMeasurerTest, MeasuresFromSeveralThreadsAtOnce) {
    const TextMetrics expected = measure(pangram, Font::system(13), 120, 2);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                auto got = measure(pangram, Font::system(13), 120, 2);
                if (got.width != expected.width || got.lines != expected.lines)
                    ++mismatches[t];
                if (!measurer.measureSymbol("star.fill", Font::system(12)))
                    ++mismatches[t];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace ui
