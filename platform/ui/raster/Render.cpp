/*
 * Turns a display list into pixels, PNG bytes or an SVG document, with drawDisplayList doing the
 * drawing for each of them. The list and options are validated before any Cairo object exists;
 * renderPNG gets this through renderBitmap. Cairo records a failure in its objects instead of
 * throwing, so the status is read after drawing, the objects are released, and only then may
 * check() throw.
 */
#include "platform/ui/raster/Render.h"

#include "platform/ui/raster/PngEncoder.h"
#include "platform/ui/raster/Rasterizer.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <string>

namespace ui::raster {
namespace {

constexpr double largestSide = largestCanvasSide;

std::string describe(const Size& size) {
    return std::to_string(size.width) + " x " + std::to_string(size.height);
}

void validate(const draw::DisplayList& list, const RenderOptions& options) {
    const Size canvas = list.canvas;
    // Written as a negated range so that a NaN side, which fails every comparison, is refused too.
    if (!(canvas.width > 0 && canvas.width <= largestSide && canvas.height > 0 &&
          canvas.height <= largestSide)) {
        throw RenderError("não consegui desenhar uma tela de " + describe(canvas) +
                          " pontos: cada lado deve ter mais de 0 e no máximo 4096");
    }
    if (options.scale != 1 && options.scale != 2 && options.scale != 3) {
        throw RenderError("não consegui desenhar na escala " + std::to_string(options.scale) +
                          ": a escala deve ser 1, 2 ou 3");
    }
    if (!std::isfinite(options.cornerRadius) || options.cornerRadius < 0) {
        throw RenderError("não consegui desenhar com um raio de canto de " +
                          std::to_string(options.cornerRadius) +
                          ": ele deve ser um comprimento finito de 0 ou mais");
    }
}

// Cairo may call this several times for one document; each piece comes with its length, not a
// terminator.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t status, const char* what) {
    if (status != CAIRO_STATUS_SUCCESS) {
        throw RenderError(std::string("não consegui desenhar ") + what + ": " +
                          cairo_status_to_string(status));
    }
}

}  // namespace

imaging::Bitmap renderBitmap(const draw::DisplayList& list, const RenderOptions& options) {
    validate(list, options);
    imaging::Bitmap bitmap;
    // A partly covered last pixel counts whole: 100.5 points at scale 3 is 301.5, so 302 pixels.
    // The allowance stops rounding noise just above 300 from adding a column.
    bitmap.width = static_cast<int>(std::ceil(list.canvas.width * options.scale - 1e-9));
    bitmap.height = static_cast<int>(std::ceil(list.canvas.height * options.scale - 1e-9));
    bitmap.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, bitmap.width);
    bitmap.pixels.assign(static_cast<std::size_t>(bitmap.stride) * bitmap.height, 0);

    // The surface draws straight into the bitmap's own pixels, so the vector must not reallocate
    // until the surface is finished.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        bitmap.pixels.data(), CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height, bitmap.stride);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, options.scale, options.scale);
    drawDisplayList(cr, list, options);
    // Read before the context is destroyed, since the error lives in it.
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    check(status, "o bitmap");
    return bitmap;
}

std::vector<std::uint8_t> renderPNG(const draw::DisplayList& list, const RenderOptions& options) {
    return encodePNG(renderBitmap(list, options));
}

std::string renderSVG(const draw::DisplayList& list, const RenderOptions& options) {
    validate(list, options);
    std::string svg;
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(
        appendToString, &svg, list.canvas.width, list.canvas.height);
    // One point of the widget is one CSS pixel, as on the platform.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    // No cairo_scale here: user space is already in points, and the scale only sets the snapping
    // grid, half points at scale 2.
    drawDisplayList(cr, list, options);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes out the rest of the document, so the string is complete, and a late write
    // error visible, only after this.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    check(status, "o SVG");
    return svg;
}

}  // namespace ui::raster
