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

// Writes a PNG's chunks into a buffer sized for the whole file beforehand, so that nothing
// grows while the compressed data is written into it.
class ChunkWriter {
  public:
    explicit ChunkWriter(std::uint8_t* at) : at_(at) {}

    void bytes(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    void bigEndian(std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            *at_++ = static_cast<std::uint8_t>(value >> shift);
        }
    }
    // The data of a chunk of `type` goes to data(); end() writes its length and CRC.
    void begin(std::string_view type) {
        start_ = at_;
        at_ += 4;  // the length, known at the end
        bytes(type);
    }
    std::uint8_t* data() const { return at_; }
    void advance(std::size_t count) { at_ += count; }
    void end() {
        const auto length = static_cast<std::uint32_t>(at_ - start_ - 8);
        std::uint8_t* after = at_;
        at_ = start_;
        bigEndian(length);
        at_ = after;
        bigEndian(libdeflate_crc32(0, start_ + 4, 4 + static_cast<std::size_t>(length)));
    }
    std::uint8_t* position() const { return at_; }

  private:
    std::uint8_t* at_;
    std::uint8_t* start_ = nullptr;
};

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

    const std::size_t bound = libdeflate_zlib_compress_bound(deflate, rawSize);
    // Signature, IHDR (12 + 13), IDAT (12 + data), IEND (12).
    std::vector<std::uint8_t> out(8 + 25 + 12 + bound + 12);
    ChunkWriter writer(out.data());
    writer.bytes("\x89PNG\r\n\x1a\n");

    writer.begin("IHDR");
    writer.bigEndian(static_cast<std::uint32_t>(bitmap.width));
    writer.bigEndian(static_cast<std::uint32_t>(bitmap.height));
    // 8 bits per channel, RGBA, deflate, adaptive-filter method, not interlaced.
    writer.bytes(std::string_view("\x08\x06\x00\x00\x00", 5));
    writer.end();

    writer.begin("IDAT");
    const std::size_t compressed =
        libdeflate_zlib_compress(deflate, raw.data(), rawSize, writer.data(), bound);
    if (compressed == 0 || compressed > 0x7FFFFFFF) {
        throw RenderError("não consegui escrever o PNG: a compressão falhou");
    }
    writer.advance(compressed);
    writer.end();

    writer.begin("IEND");
    writer.end();
    out.resize(static_cast<std::size_t>(writer.position() - out.data()));
    return out;
}

}  // namespace ui::raster
