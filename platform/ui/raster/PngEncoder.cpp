#include "platform/ui/raster/PngEncoder.h"

#include "platform/ui/raster/Render.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace ui::raster {
namespace {

struct Output {
    std::vector<std::uint8_t> bytes;
};

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<Output*>(png_get_io_ptr(png));
    try {
        output->bytes.insert(output->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flushBytes(png_structp) {}

void ignoreWarning(png_structp, png_const_charp) {}

// One row of premultiplied native-endian ARGB32 as straight RGBA bytes.
void unpremultiplyRow(const std::uint8_t* source, int width, std::uint8_t* row) {
    for (int x = 0; x < width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, source + 4 * x, 4);
        const std::uint32_t alpha = pixel >> 24;
        std::uint32_t red = (pixel >> 16) & 0xFF;
        std::uint32_t green = (pixel >> 8) & 0xFF;
        std::uint32_t blue = pixel & 0xFF;
        if (alpha != 0xFF && alpha != 0) {
            red = (red * 255 + alpha / 2) / alpha;
            green = (green * 255 + alpha / 2) / alpha;
            blue = (blue * 255 + alpha / 2) / alpha;
        }
        row[4 * x] = static_cast<std::uint8_t>(red);
        row[4 * x + 1] = static_cast<std::uint8_t>(green);
        row[4 * x + 2] = static_cast<std::uint8_t>(blue);
        row[4 * x + 3] = static_cast<std::uint8_t>(alpha);
    }
}

void writeImage(png_structp png, png_infop info, const imaging::Bitmap& bitmap, std::uint8_t* row) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width),
                 static_cast<png_uint_32>(bitmap.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.height; ++y) {
        unpremultiplyRow(bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.stride,
                         bitmap.width, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
}

// libpng reports errors by a long jump back here; nothing with a destructor lives in this frame.
bool encode(png_structp png, png_infop info, const imaging::Bitmap& bitmap, std::uint8_t* row) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    writeImage(png, info, bitmap, row);
    return true;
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
    Output output;
    // A widget image compresses to under a byte per eight pixels: a buffer of that size rarely
    // grows, and stays below the size for which malloc maps fresh pages on every call.
    output.bytes.reserve(static_cast<std::size_t>(bitmap.width) * bitmap.height / 8);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.width) * 4);

    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw RenderError("não consegui escrever o PNG: a libpng não iniciou");
    }
    png_set_write_fn(png, &output, writeBytes, flushBytes);
    const bool written = encode(png, info, bitmap, row.data());
    png_destroy_write_struct(&png, &info);
    if (!written)
        throw RenderError("não consegui escrever o PNG: a libpng falhou");
    return std::move(output.bytes);
}

}  // namespace ui::raster
