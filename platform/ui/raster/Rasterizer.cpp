#include "platform/ui/raster/Rasterizer.h"

#include "platform/ui/draw/PixelSnapping.h"
#include "platform/ui/raster/FontLibrary.h"
#include "platform/ui/raster/ShapePath.h"
#include "platform/ui/raster/SymbolLayout.h"
#include "platform/ui/raster/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace ui::raster {
namespace {

bool isFinite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

double unit(double value) {
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
}

void setColor(cairo_t* cr, const RGBA& color) {
    cairo_set_source_rgba(cr, unit(color.red), unit(color.green), unit(color.blue),
                          unit(color.alpha));
}

bool isDrawable(const imaging::Bitmap& bitmap) {
    return bitmap.width > 0 && bitmap.height > 0 && bitmap.stride % 4 == 0 &&
           bitmap.stride / 4 >= bitmap.width &&
           bitmap.pixels.size() / static_cast<std::size_t>(bitmap.stride) >=
               static_cast<std::size_t>(bitmap.height);
}

// Walks the commands once, keeping count of the clips that are open.
class Painter {
  public:
    Painter(cairo_t* cr, double scale) : cr_(cr), scale_(scale) {}
    ~Painter() {
        for (; openClips_ > 0; --openClips_)
            cairo_restore(cr_);
    }

    void operator()(const draw::FillShape& fill) {
        if (!isFinite(fill.frame))
            return;
        Rect frame = draw::snapToPixelGrid(fill.frame, scale_);
        if (frame.width <= 0 || frame.height <= 0)
            return;
        addShapePath(cr_, frame, fill.shape);
        setColor(cr_, fill.color);
        cairo_fill(cr_);
    }

    void operator()(const draw::DrawText& text) {
        if (!isFinite(text.frame))
            return;
        // The lines are drawn as they were measured; only the origin snaps. A text that comes
        // without its layout is laid out at the width it was measured at, which breaks the same
        // lines.
        std::shared_ptr<const TextLayout> shared =
            std::dynamic_pointer_cast<const TextLayout>(text.shaped);
        if (!shared) {
            shared = TextLayout::make({.text = text.text,
                                       .font = text.font,
                                       .tracking = text.tracking,
                                       .lineLimit = text.lineLimit,
                                       .maxWidth = text.wrapWidth});
        }
        const TextLayout& layout = *shared;
        const double left = draw::snapToPixelGrid(text.frame.x, scale_);
        const double top = draw::snapToPixelGrid(text.frame.y, scale_);
        setColor(cr_, text.color);
        int index = 0;
        for (const auto& line : layout.lines()) {
            cairo_move_to(cr_, left + line.originX, top + layout.baseline(index++));
            pango_cairo_show_layout_line(cr_, line.line);
        }
    }

    void operator()(const draw::DrawSymbol& symbol) {
        if (!isFinite(symbol.frame))
            return;
        auto layout = SymbolLayout::make(symbol.systemName, symbol.font);
        if (!layout)
            return;
        Rect frame = draw::snapToPixelGrid(symbol.frame, scale_);
        setColor(cr_, symbol.color);
        layout->draw(cr_, frame.x + frame.width / 2, frame.y + frame.height / 2);
    }

    void operator()(const draw::DrawImage& image) {
        if (!isFinite(image.frame) || !image.bitmap || !isDrawable(*image.bitmap))
            return;
        const auto& bitmap = *image.bitmap;
        Rect frame = draw::snapToPixelGrid(image.frame, scale_);
        if (frame.width <= 0 || frame.height <= 0)
            return;
        // Cairo only reads the pixels; the surface lives no longer than this call.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            const_cast<unsigned char*>(bitmap.pixels.data()), CAIRO_FORMAT_ARGB32, bitmap.width,
            bitmap.height, bitmap.stride);
        cairo_save(cr_);
        cairo_translate(cr_, frame.x, frame.y);
        cairo_scale(cr_, frame.width / bitmap.width, frame.height / bitmap.height);
        cairo_set_source_surface(cr_, surface, 0, 0);
        cairo_pattern_t* pattern = cairo_get_source(cr_);
        // GOOD filters with a box kernel when scaling down; PAD keeps the edges from fading.
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_rectangle(cr_, 0, 0, bitmap.width, bitmap.height);
        cairo_clip(cr_);
        cairo_paint_with_alpha(cr_, unit(image.opacity));
        cairo_restore(cr_);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }

    void operator()(const draw::PushClip& clip) {
        cairo_save(cr_);
        ++openClips_;
        if (!isFinite(clip.frame))
            return;
        const cairo_antialias_t antialias = cairo_get_antialias(cr_);
        if (!clip.antialiased)
            cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        addShapePath(cr_, draw::snapToPixelGrid(clip.frame, scale_), clip.shape);
        cairo_clip(cr_);
        cairo_set_antialias(cr_, antialias);
    }

    void operator()(const draw::PopClip&) {
        if (openClips_ > 0) {
            cairo_restore(cr_);
            --openClips_;
        }
    }

    void operator()(const draw::LinkRegion&) {}

  private:
    cairo_t* cr_;
    double scale_;
    int openClips_ = 0;
};

}  // namespace

void drawDisplayList(cairo_t* cr, const draw::DisplayList& list, const RenderOptions& options) {
    auto lock = FontLibrary::shared().lock();
    const Rect canvas{0, 0, list.canvas.width, list.canvas.height};
    // On pixels, drawing under a rounded clip costs about as much again as without, so the
    // widget's outline is cut afterwards instead: what lies outside it is erased, in proportion
    // to how much of each pixel lies outside, which leaves the same pixels as clipping. Vector
    // output keeps the clip, which costs nothing there.
    const bool pixels = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
    cairo_save(cr);
    if (!pixels) {
        addRoundedRectanglePath(cr, canvas, options.cornerRadius, RoundedCornerStyle::continuous);
        cairo_clip(cr);
    }
    {
        Painter painter(cr, options.scale);
        for (const auto& command : list.commands)
            std::visit(painter, command);
    }
    cairo_restore(cr);
    if (pixels) {
        // Only the corners can lie outside; each is erased on its own, so the work stays
        // proportional to the corners, not to the canvas.
        cairo_save(cr);
        // Clearing keeps a pixel in proportion to how much of it the corner leaves inside;
        // Cairo does it within the corner's extents, where DEST_OUT would make a mask of the
        // whole surface.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        for (int corner = 0; corner < 4; ++corner) {
            addOutsideCornerPath(cr, canvas, options.cornerRadius, corner);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
}

}  // namespace ui::raster
