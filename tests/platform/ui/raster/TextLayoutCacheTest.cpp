#include "platform/ui/raster/FontLibrary.h"
#include "platform/ui/raster/TextLayoutCache.h"
#include "tests/platform/ui/raster/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace ui::raster
