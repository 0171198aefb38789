/*
 * Draws small display lists with renderBitmap and checks chosen pixels, counts of pixels or whole
 * buffers against values worked out by hand. Scenes come from listOf and source images from
 * bitmapOf, and pixelAt reads the result back as premultiplied components. The PNG tests send
 * pixels through the encoder and decode them again with libpng, so they compare straight colour
 * with premultiplied colour. everyPremultipliedPixel supplies the input for both the exhaustive
 * encoder test and the fingerprint test. The SVG test looks for fragments of text instead of
 * pixels.
 */
#include "platform/ui/raster/PixelFingerprint.h"
#include "platform/ui/raster/PngEncoder.h"
#include "platform/ui/raster/Render.h"
#include "tests/platform/ui/raster/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace ui::raster {
namespace {

using draw::Command;
using draw::DisplayList;
using Kind = ShapeDescriptor::Kind;
using testing::Pixel;
using testing::pixelAt;

constexpr RGBA red{1, 0, 0, 1};
constexpr Pixel opaqueRed{255, 0, 0, 255};
constexpr Pixel clear{0, 0, 0, 0};
// One canvas point is one device pixel, and no corner of the canvas is rounded away, so tests can
// use canvas coordinates as pixel positions. The radius has to be given: left out, it takes a
// default that clears the corner pixels.
constexpr RenderOptions squareAt1{.scale = 1, .cornerRadius = 0};

// Wraps commands for a canvas in points; the list's last member stays empty in these tests.
DisplayList listOf(Size canvas, std::vector<Command> commands) {
    return {canvas, std::move(commands), std::nullopt};
}

// Counts pixels whose alpha is neither 0 nor 255: edges drawn with antialiasing.
int partialPixels(const imaging::Bitmap& bitmap) {
    int count = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            int alpha = pixelAt(bitmap, x, y).alpha;
            if (alpha != 0 && alpha != 255)
                ++count;
        }
    }
    return count;
}

TEST(Render, FillsSnapToWholePixels) {
    // 0.25...2.75 by 0.75...1.75 at scale 2 covers device pixels 1...5 by 2...3 exactly.
    auto bitmap = renderBitmap(listOf({4, 3}, {draw::FillShape{{0.25, 0.75, 2.5, 1}, {}, red}}),
                               {.scale = 2, .cornerRadius = 0});
    ASSERT_EQ(bitmap.width, 8);
    ASSERT_EQ(bitmap.height, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The device edges fall on halves: 0.5 and 5.5 across, 1.5 and 3.5 down. They land on
            // 1 and 6, and on 2 and 4, which keeps the size at 5 by 2. The upper bounds are
            // exclusive.
            bool inside = x >= 1 && x < 6 && y >= 2 && y < 4;
            // Exact equality leaves no room for an antialiased edge: a half-covered pixel would
            // match neither colour.
            EXPECT_EQ(pixelAt(bitmap, x, y), inside ? opaqueRed : clear) << x << "," << y;
        }
    }
}

TEST(Render, ClipsCutWithOrWithoutAntialiasing) {
    // A capsule in a 16 by 16 frame is a circle of radius 8 around (10, 10). The first fill covers
    // the whole canvas, so whatever is missing afterwards was removed by the clip.
    auto withClip = [](bool antialiased) {
        return renderBitmap(
            listOf({20, 20}, {draw::PushClip{{2, 2, 16, 16}, {Kind::capsule}, antialiased},
                              draw::FillShape{{0, 0, 20, 20}, {}, red}, draw::PopClip{},
                              // Outside the clip again: the corner is drawn.
                              draw::FillShape{{0, 0, 1, 1}, {}, red}}),
            squareAt1);
    };
    auto hard = withClip(false);
    auto soft = withClip(true);
    EXPECT_EQ(partialPixels(hard), 0);
    EXPECT_GT(partialPixels(soft), 8);
    for (const auto* bitmap : {&hard, &soft}) {
        EXPECT_EQ(pixelAt(*bitmap, 10, 10), opaqueRed);
        // This pixel is inside the clip's frame but outside its circle: its centre is 6.5 from the
        // middle both ways, about 9.2 away. It tells a clip to the shape from a clip to the frame,
        // and is far enough out to be clear even with soft edges.
        EXPECT_EQ(pixelAt(*bitmap, 3, 3), clear);
        EXPECT_EQ(pixelAt(*bitmap, 0, 0), opaqueRed);
    }
}

TEST(Render, UnbalancedCommandsAndBadFramesDrawWhatTheyCan) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The commands run in order: a pop with nothing pushed, two fills with non-finite frames, a
    // good fill of pixel 0, then a fill of the full width through a clip over pixels 1 and 2. The
    // later ones must still draw after the bad ones.
    auto bitmap =
        renderBitmap(listOf({4, 1}, {draw::PopClip{}, draw::FillShape{{nan, 0, 1, 1}, {}, red},
                                     draw::FillShape{{0, 0, infinity, 1}, {}, red},
                                     draw::FillShape{{0, 0, 1, 1}, {}, red},
                                     // A clip never closed: closed at the end.
                                     draw::PushClip{{1, 0, 2, 1}, {}, false},
                                     draw::FillShape{{0, 0, 4, 1}, {}, red}}),
                     squareAt1);
    EXPECT_EQ(pixelAt(bitmap, 0, 0), opaqueRed);
    EXPECT_EQ(pixelAt(bitmap, 1, 0), opaqueRed);
    EXPECT_EQ(pixelAt(bitmap, 2, 0), opaqueRed);
    // Clear for two reasons: the infinite fill would have reached this pixel had it been drawn,
    // and the last fill stops where the clip ends, at 3.
    EXPECT_EQ(pixelAt(bitmap, 3, 0), clear);
}

TEST(Render, TextOfferedNoWidthDrawsAGraphemeALine) {
    // Skipping returns from the enclosing function, so this belongs in the test body itself, ahead
    // of the drawing.
    TAVRINEL_REQUIRE_FONTS();
    // Measured at width 0, "ab" is two lines, one letter each, and draws so.
    const Font font = Font::system(12);
    auto bitmap = renderBitmap(
        listOf({20, 40}, {draw::DrawText{{2, 2, 0, 29}, "ab", font, 0, 0, {0, 0, 0, 1}, 0.0}}),
        squareAt1);
    // Counts pixels in rows from `from` up to but not including `to`. The text is black, so ink
    // shows in alpha alone; the threshold leaves out faint edges.
    auto inkInRows = [&](int from, int to) {
        int ink = 0;
        for (int y = from; y < to; ++y) {
            for (int x = 0; x < 20; ++x)
                ink += pixelAt(bitmap, x, y).alpha > 128;
        }
        return ink;
    };
    EXPECT_GT(inkInRows(2, 16), 5);   // "a"
    EXPECT_GT(inkInRows(16, 31), 5);  // "b"
    // The frame starts at row 2 and is 29 high, so it ends at row 31. Ink below would mean a
    // further line or text running out of its frame.
    EXPECT_EQ(inkInRows(31, 40), 0);
}

// Packs the words row by row without padding, in the layout pixelAt reads. The buffer is sized
// from the words given, not from width times height, so a test can build an image with too few
// pixels.
std::shared_ptr<imaging::Bitmap> bitmapOf(int width, int height,
                                          const std::vector<std::uint32_t>& argb) {
    auto bitmap = std::make_shared<imaging::Bitmap>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = width * 4;
    bitmap->pixels.resize(argb.size() * 4);
    std::memcpy(bitmap->pixels.data(), argb.data(), bitmap->pixels.size());
    return bitmap;
}

// Icons such as the sun or a heart come in colour, as on the platform, whether or not the text
// asks for emoji presentation, even though the text font has plain drawings of them.
TEST(Render, PictographsAreDrawnInColour) {
    // U+FE0F is the selector that asks for emoji presentation; two of the four strings leave it
    // out and must come out coloured all the same.
    for (const char* text : {"\u2600\uFE0F", "\u2600", "\u2764\uFE0F", "\u26A0"}) {
        draw::DrawText icon{
            .frame = {0, 0, 40, 40}, .text = text, .font = Font::system(24), .color = {0, 0, 0, 1}};
        auto bitmap = renderBitmap(listOf({40, 40}, {icon}), squareAt1);
        int coloured = 0;
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                Pixel p = pixelAt(bitmap, x, y);
                // The spread between the largest and smallest component is 0 for black or grey at
                // any alpha, so black text with soft edges adds nothing. Above 60 the colour is
                // plain.
                coloured +=
                    std::max({p.red, p.green, p.blue}) - std::min({p.red, p.green, p.blue}) > 60;
            }
        }
        EXPECT_GT(coloured, 20) << text;  // black text would have no coloured pixel at all
    }
}

TEST(Render, ImagesStretchToTheirFrame) {
    // Four colours, two by two, enlarged to four by four at scale 1: each fills a quadrant.
    auto quad = bitmapOf(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    auto bitmap = renderBitmap(listOf({4, 4}, {draw::DrawImage{{0, 0, 4, 4}, quad}}), squareAt1);
    EXPECT_EQ(pixelAt(bitmap, 0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(bitmap, 3, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(bitmap, 0, 3), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(bitmap, 3, 3), (Pixel{255, 255, 255, 255}));
}

TEST(Render, ImagesAreAveragedWhenScaledDown) {
    // A one-pixel checkerboard shrunk eightfold must turn grey; sampling single pixels would
    // give black or white.
    std::vector<std::uint32_t> checker(16 * 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            checker[y * 16 + x] = (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000;
    }
    auto bitmap = renderBitmap(
        listOf({2, 2}, {draw::DrawImage{{0, 0, 2, 2}, bitmapOf(16, 16, checker)}}), squareAt1);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            Pixel p = pixelAt(bitmap, x, y);
            // Each output pixel covers 8 by 8 source pixels, 32 white and 32 black, so the plain
            // average is 127.5. The tolerance leaves room for the filter's weights.
            EXPECT_NEAR(p.red, 128, 20) << x << "," << y;
            EXPECT_EQ(p.alpha, 255);
        }
    }
}

TEST(Render, MalformedImagesAreSkipped) {
    // Two pixels are 8 bytes, while four rows at a stride of 8 need 32. Drawing this image would
    // read past the end of its buffer.
    auto shortPixels = bitmapOf(2, 2, {0xFFFF0000, 0xFFFF0000});
    shortPixels->height = 4;
    // A row of two pixels needs 8 bytes, so a stride of 6 makes the row longer than the step to
    // the next one.
    auto badStride = bitmapOf(2, 1, {0xFFFF0000, 0xFFFF0000});
    badStride->stride = 6;
    auto bitmap = renderBitmap(listOf({2, 2}, {draw::DrawImage{{0, 0, 2, 2}, shortPixels},
                                               draw::DrawImage{{0, 0, 2, 2}, badStride},
                                               draw::DrawImage{{0, 0, 2, 2}, nullptr}}),
                               squareAt1);
    // Each image is framed to the whole canvas, so one pixel is enough to show whether any of them
    // was drawn.
    EXPECT_EQ(pixelAt(bitmap, 0, 0), clear);
}

TEST(Render, TheWidgetIsClippedToItsRoundedOutline) {
    const auto list = listOf({170, 170}, {draw::FillShape{{0, 0, 170, 170}, {}, red}});
    auto rounded = renderBitmap(list, {.scale = 1});
    EXPECT_EQ(pixelAt(rounded, 0, 0), clear);
    EXPECT_EQ(pixelAt(rounded, 169, 169), clear);
    EXPECT_EQ(pixelAt(rounded, 85, 0), opaqueRed);
    EXPECT_EQ(pixelAt(rounded, 85, 85), opaqueRed);
    // The continuous corner still curves one radius from the corner, and meets the edge
    // about 1.53 radii from it. At scale 2, a radius is 44 pixels.
    auto atScale2 = renderBitmap(list, {.scale = 2});
    // With a radius of 44, the curve meets the edge near 1.53 × 44, about 67. Column 44 is
    // therefore still partly cut, while column 70 is on the straight part.
    EXPECT_LT(pixelAt(atScale2, 44, 0).alpha, 230);
    EXPECT_EQ(pixelAt(atScale2, 70, 0), opaqueRed);

    auto square = renderBitmap(list, {.scale = 1, .cornerRadius = 0});
    EXPECT_EQ(pixelAt(square, 0, 0), opaqueRed);
}

TEST(Render, ContinuousCornersEaseInWhereCircularOnesAreAlreadyStraight) {
    auto corner = [](RoundedCornerStyle style, Rect frame, double radius) {
        return renderBitmap(
            listOf({200, 200},
                   {draw::FillShape{frame, {Kind::roundedRectangle, radius, style}, red}}),
            squareAt1);
    };
    auto continuous = corner(RoundedCornerStyle::continuous, {0, 0, 200, 200}, 40);
    auto circular = corner(RoundedCornerStyle::circular, {0, 0, 200, 200}, 40);
    // One radius from the corner along the top edge: straight for the circle, still curving
    // (about 0.4 pixels off the edge) for the continuous corner.
    EXPECT_EQ(pixelAt(circular, 40, 0), opaqueRed);
    EXPECT_LT(pixelAt(continuous, 40, 0).alpha, 220);
    // 1.53 × 40 is about 61, so column 62 is just past the end of the curve.
    EXPECT_EQ(pixelAt(continuous, 62, 0), opaqueRed);
    // Both pass close to the circle's 45 degree point.
    const int at45 = static_cast<int>(40 - 40 / std::sqrt(2.0));
    // at45 truncates 11.7 to 11, so pixel 12 is compared on the diagonal. Its centre is 27.5 from
    // the arc's centre both ways, about 38.9 in all, just inside the radius of 40. The tolerance
    // allows for the slightly different course of the two curves.
    EXPECT_NEAR(pixelAt(continuous, at45 + 1, at45 + 1).alpha,
                pixelAt(circular, at45 + 1, at45 + 1).alpha, 80);

    // Too short for the continuous curve: quarter circles of at most half the shorter side,
    // so a 3-point bar with radius 1.5 is a capsule.
    auto bar = corner(RoundedCornerStyle::continuous, {10, 10, 80, 3}, 1.5);
    auto capsule = renderBitmap(
        listOf({200, 200}, {draw::FillShape{{10, 10, 80, 3}, {Kind::capsule}, red}}), squareAt1);
    // At radius 1.5 two continuous corners would need about 2 × 2.3 points along a side that is
    // only 3 long. The fallback must then give the capsule's exact bytes, not just a similar
    // outline.
    EXPECT_EQ(bar.pixels, capsule.pixels);
}

TEST(Render, RejectsCanvasesAndOptionsItCannotDraw) {
    // `message` is a fragment that must occur in the error's text, which shows that the input was
    // refused for the expected reason.
    struct Case {
        Size canvas;
        RenderOptions options;
        const char* message;
    };
    for (const auto& c : {
             // The canvas cases use default options and the option cases a valid canvas, so just
             // one thing is wrong at a time. NaN has its own case because comparisons such as
             // `width <= 0` are false for it.
             Case{{0, 10}, {}, "tela"},
             Case{{10, -1}, {}, "tela"},
             Case{{std::numeric_limits<double>::quiet_NaN(), 10}, {}, "tela"},
             Case{{5000, 10}, {}, "tela"},
             Case{{10, 10}, {.scale = 1.5}, "escala"},
             Case{{10, 10}, {.scale = 0}, "escala"},
             Case{{10, 10}, {.scale = 2, .cornerRadius = -1}, "raio de canto"},
         }) {
        SCOPED_TRACE(c.message);
        const auto list = listOf(c.canvas, {});
        try {
            // Caught by hand instead of with EXPECT_THROW because the message is examined too.
            // Returning normally counts as a failure.
            renderPNG(list, c.options);
            ADD_FAILURE() << "rendered";
        } catch (const RenderError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_THROW(renderSVG(list, c.options), RenderError);
    }
}

TEST(Render, PngHoldsTheSamePixelsUnpremultiplied) {
    // Opaque, clear and half-transparent pixels survive the trip through the file.
    auto bitmap =
        renderBitmap(listOf({3, 1}, {draw::FillShape{{0, 0, 1, 1}, {}, {0.2, 0.4, 0.6, 1}},
                                     draw::FillShape{{2, 0, 1, 1}, {}, {1, 0.5, 0, 0.5}}}),
                     squareAt1);
    // The same drawing as above, this time encoded: the bitmap gives the premultiplied reference
    // and the file the straight colours. Pixel 1 is left undrawn, so it stays clear.
    auto png = renderPNG(listOf({3, 1}, {draw::FillShape{{0, 0, 1, 1}, {}, {0.2, 0.4, 0.6, 1}},
                                         draw::FillShape{{2, 0, 1, 1}, {}, {1, 0.5, 0, 0.5}}}),
                         squareAt1);
    auto decoded = testing::decodePNG(png.data(), png.size());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, 3);
    ASSERT_EQ(decoded->height, 1);
    for (int x = 0; x < 3; ++x) {
        Pixel p = pixelAt(bitmap, x, 0);
        const auto* rgba = decoded->bytes.data() + 4 * x;
        EXPECT_EQ(rgba[3], p.alpha) << x;
        // A clear pixel keeps no colour to recover, and the division below would be by zero.
        if (p.alpha == 0)
            continue;
        EXPECT_NEAR(rgba[0], p.red * 255.0 / p.alpha, 1) << x;
        EXPECT_NEAR(rgba[1], p.green * 255.0 / p.alpha, 1) << x;
        EXPECT_NEAR(rgba[2], p.blue * 255.0 / p.alpha, 1) << x;
    }
    // Bytes 8 to 11 are the third pixel. Its green of 0.5 at half alpha is stored as about 64 and
    // comes back as about 128. One step in the stored value is nearly two steps here, hence the
    // wider tolerance for green.
    EXPECT_NEAR(decoded->bytes[8], 255, 1);
    EXPECT_NEAR(decoded->bytes[9], 128, 2);
    EXPECT_EQ(decoded->bytes[11], 128);
}

// Every valid premultiplied pixel: one row per alpha, one column per component value up to it,
// rows padded past their width.
imaging::Bitmap everyPremultipliedPixel() {
    imaging::Bitmap bitmap;
    bitmap.width = 256;
    bitmap.height = 256;
    // Sixteen extra bytes a row, filled with 0xAB below, so code that takes the rows as tightly
    // packed reads visibly wrong pixels.
    bitmap.stride = 256 * 4 + 16;
    bitmap.pixels.assign(static_cast<std::size_t>(bitmap.stride) * 256, 0xAB);
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            // Columns past alpha repeat its last value, so no component exceeds alpha. At alpha
            // 200 and x 50 the pixel holds red 50, green 150 and blue 25.
            const std::uint32_t c = std::min(x, alpha);
            const std::uint32_t other = alpha - c;
            const std::uint32_t pixel = alpha << 24 | c << 16 | other << 8 | c / 2;
            std::memcpy(bitmap.pixels.data() + alpha * bitmap.stride + 4 * x, &pixel, 4);
        }
    }
    return bitmap;
}

TEST(Render, PngUnpremultipliesEveryPixelRoundedToNearest) {
    const imaging::Bitmap bitmap = everyPremultipliedPixel();
    auto png = encodePNG(bitmap);
    auto decoded = testing::decodePNG(png.data(), png.size());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, 256);
    ASSERT_EQ(decoded->height, 256);
    // The expected value in integer arithmetic: adding half of alpha before dividing rounds to
    // nearest. Component 50 at alpha 200 is 63.75, and (12750 + 100) / 200 gives 64 where plain
    // division gives 63. Alpha 0 is set apart to avoid dividing by zero.
    auto straight = [](std::uint32_t component, std::uint32_t alpha) {
        return alpha == 0 || alpha == 255 ? component : (component * 255 + alpha / 2) / alpha;
    };
    int wrong = 0;
    for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
        for (std::uint32_t x = 0; x < 256; ++x) {
            const std::uint32_t c = std::min(x, alpha);
            // Decoded rows are packed, so the offset uses the width of 256 and not the bitmap's
            // stride.
            const auto* rgba = decoded->bytes.data() + 4 * (alpha * 256 + x);
            const std::uint32_t expected[4] = {straight(c, alpha), straight(alpha - c, alpha),
                                               straight(c / 2, alpha), alpha};
            for (int channel = 0; channel < 4; ++channel) {
                // The count goes up for mismatches alone, since && stops before it otherwise. The
                // first five are described and the rest just counted, so a broken encoder does not
                // flood the log.
                if (rgba[channel] != expected[channel] && ++wrong <= 5) {
                    ADD_FAILURE() << "alpha " << alpha << ", x " << x << ", channel " << channel
                                  << ": " << int(rgba[channel]) << " != " << expected[channel];
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Render, FingerprintsFollowTheVisiblePixelsAndTheSize) {
    const imaging::Bitmap bitmap = everyPremultipliedPixel();
    const auto fingerprint = pixelFingerprint(bitmap);

    imaging::Bitmap padded = bitmap;  // the padding after each row is not part of the picture
    // Clears bytes 1024 to 1039, the padding of the first row, which held 0xAB.
    std::fill(padded.pixels.begin() + 256 * 4, padded.pixels.begin() + bitmap.stride, 0);
    EXPECT_EQ(pixelFingerprint(padded), fingerprint);

    imaging::Bitmap changed = bitmap;  // one component of one pixel, one step
    // Row 100, column 17, second byte of the pixel. The smallest possible change must already give
    // another fingerprint.
    changed.pixels[100 * changed.stride + 4 * 17 + 1] ^= 1;
    EXPECT_NE(pixelFingerprint(changed), fingerprint);

    imaging::Bitmap reshaped = bitmap;  // the same bytes read as another size
    reshaped.width = 128;
    reshaped.height = 512;
    // Halving the stride to 520 keeps 512 rows within the same 266240 bytes, so the reshaped
    // bitmap is still well formed.
    reshaped.stride = bitmap.stride / 2;
    EXPECT_NE(pixelFingerprint(reshaped), fingerprint);
}

TEST(Render, SvgComesFromTheSameDrawing) {
    auto image = bitmapOf(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    auto svg = renderSVG(listOf({364, 170}, {draw::FillShape{{0, 0, 364, 4}, {}, red},
                                             draw::DrawImage{{10, 10, 40, 40}, image}}));
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("width=\"364px\""), std::string::npos);
    EXPECT_NE(svg.find("height=\"170px\""), std::string::npos);
    EXPECT_NE(svg.find("<image"), std::string::npos);
    EXPECT_NE(svg.find("clip"), std::string::npos);
}

}  // namespace
}  // namespace ui::raster
