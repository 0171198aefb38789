#include "platform/ui/raster/PngEncoder.h"

#include "platform/ui/raster/Render.h"

#include <libdeflate.h>

#include <array>
#include <cstring>
#include <memory>
#include <string_view>

namespace ui::raster {
namespace {

// Straight colour of every premultiplied component at every alpha, rounded to nearest: a
// look-up instead of three divisions per translucent pixel. Fully transparent and opaque
// pixels keep their components as they are.
struct Unpremultiplied {
    std::array<std::array<std::uint8_t, 256>, 256> table{};
    Unpremultiplied() {
        for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
            for (std::uint32_t component = 0; component < 256; ++component) {
                const bool kept = alpha == 0 || alpha == 0xFF;
                table[alpha][component] = static_cast<std::uint8_t>(
                    kept ? component : (component * 255 + alpha / 2) / alpha);
            }
        }
    }
};

const Unpremultiplied& unpremultiplied() {
    static const Unpremultiplied instance;
    return instance;
}

// One row of premultiplied native-endian ARGB32 as straight RGBA bytes.
void unpremultiplyRow(const std::uint8_t* source, int width, std::uint8_t* row) {
    const auto& table = unpremultiplied().table;
    for (int x = 0; x < width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, source + 4 * x, 4);
        const std::uint32_t alpha = pixel >> 24;
        const auto& straight = table[alpha];
        row[4 * x] = straight[(pixel >> 16) & 0xFF];
        row[4 * x + 1] = straight[(pixel >> 8) & 0xFF];
        row[4 * x + 2] = straight[pixel & 0xFF];
        row[4 * x + 3] = static_cast<std::uint8_t>(alpha);
    }
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(),
               {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

// Ends the chunk whose type starts at `typeAt` and whose `length` bytes of data follow it: its
// length goes before the type, the CRC of type and data after the data.
void finishChunk(std::vector<std::uint8_t>& out, std::size_t typeAt, std::size_t length) {
    const std::uint32_t crc = libdeflate_crc32(0, out.data() + typeAt, 4 + length);
    for (int shift = 24, i = 0; i < 4; shift -= 8, ++i) {
        out[typeAt - 4 + i] = static_cast<std::uint8_t>(length >> shift);
    }
    appendBigEndian(out, crc);
}

std::size_t beginChunk(std::vector<std::uint8_t>& out, std::string_view type) {
    out.insert(out.end(), 4, 0);  // the length, written when the data is known
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    return typeAt;
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

// Level 1: widget pictures are flat colour and text, which the fastest level already shrinks
// well; the host caches them and reads them again at once.
libdeflate_compressor* compressor() {
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> instance(
        libdeflate_alloc_compressor(1));
    return instance.get();
}

}  // namespace

std::vector<std::uint8_t> encodePNG(const imaging::Bitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.stride % 4 != 0 ||
        bitmap.stride / 4 < bitmap.width ||
        bitmap.pixels.size() / static_cast<std::size_t>(bitmap.stride) <
            static_cast<std::size_t>(bitmap.height)) {
        throw RenderError(
            "não consegui escrever o PNG: tamanho, passo e pixels do bitmap não batem");
    }
    libdeflate_compressor* deflate = compressor();
    if (!deflate) {
        throw RenderError("não consegui escrever o PNG: sem memória para o compressor");
    }
    // Each row is its filter type (0, none) and its straight RGBA bytes.
    const std::size_t rowBytes = 1 + static_cast<std::size_t>(bitmap.width) * 4;
    const std::size_t rawSize = rowBytes * static_cast<std::size_t>(bitmap.height);
    std::vector<std::uint8_t> raw(rawSize);
    for (int y = 0; y < bitmap.height; ++y) {
        std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * rowBytes;
        row[0] = 0;
        unpremultiplyRow(bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.stride,
                         bitmap.width, row + 1);
    }

    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::size_t bound = libdeflate_zlib_compress_bound(deflate, rawSize);
    std::vector<std::uint8_t> out;
    out.reserve(sizeof signature + 25 + 12 + bound + 12);
    out.insert(out.end(), std::begin(signature), std::end(signature));

    std::size_t typeAt = beginChunk(out, "IHDR");
    appendBigEndian(out, static_cast<std::uint32_t>(bitmap.width));
    appendBigEndian(out, static_cast<std::uint32_t>(bitmap.height));
    // 8 bits per channel, RGBA, deflate, adaptive-filter method, not interlaced.
    out.insert(out.end(), {8, 6, 0, 0, 0});
    finishChunk(out, typeAt, 13);

    typeAt = beginChunk(out, "IDAT");
    const std::size_t dataAt = out.size();
    out.resize(dataAt + bound);
    const std::size_t compressed =
        libdeflate_zlib_compress(deflate, raw.data(), rawSize, out.data() + dataAt, bound);
    if (compressed == 0 || compressed > 0x7FFFFFFF) {
        throw RenderError("não consegui escrever o PNG: a compressão falhou");
    }
    out.resize(dataAt + compressed);
    finishChunk(out, typeAt, compressed);

    typeAt = beginChunk(out, "IEND");
    finishChunk(out, typeAt, 0);
    return out;
}

}  // namespace ui::raster
