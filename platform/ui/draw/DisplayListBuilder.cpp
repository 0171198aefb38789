/*
 * Flattens a placed view tree into a linear list of drawing commands. makeDisplayList sends the
 * container background and then the root through one recorder, which walks depth first and records
 * a view's own command before those of its children. Beside the list the recorder keeps a stack of
 * clip bounds, and link regions are cut to its top entry, so a click cannot land where a clip's
 * bounds have cut the link away. Taking the list moves it out of the recorder, so that has to be
 * the last call.
 */
#include "platform/ui/draw/DisplayListBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui::draw {

namespace {

// An infinite width would pass the test for being above zero, so finiteness is checked on its own;
// NaN and zero or negative sizes are refused too.
bool isDrawable(const Rect& frame) {
    return std::isfinite(frame.x) && std::isfinite(frame.y) && std::isfinite(frame.width) &&
           std::isfinite(frame.height) && frame.width > 0 && frame.height > 0;
}

Rect intersection(const Rect& a, const Rect& b) {
    double minX = std::max(a.minX(), b.minX());
    double minY = std::max(a.minY(), b.minY());
    double maxX = std::min(a.maxX(), b.maxX());
    double maxY = std::min(a.maxY(), b.maxY());
    // Written as a negation so that a NaN edge also ends in the empty rectangle. Rectangles that
    // merely touch count as apart: 0 to 10 and 10 to 20 give a width of 0.
    if (!(maxX > minX && maxY > minY)) {
        return {minX, minY, 0, 0};
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// What a link's label says, its texts in reading order, and the first symbol it shows.
void collectTexts(const PlacedView& view, std::string& texts, std::string& symbol) {
    // The view's own text goes in before its children's, and the space is added only between
    // texts, so "Play" followed by "Now" becomes "Play Now".
    if (view.text && !view.text->string.empty()) {
        if (!texts.empty()) {
            texts += ' ';
        }
        texts += view.text->string;
    }
    if (view.symbol && symbol.empty()) {
        symbol = view.symbol->systemName;
    }
    for (const auto& child : view.children) {
        collectTexts(child, texts, symbol);
    }
}

// A link's name for assistive tools: its own title, else its label's texts, else what its
// symbol shows, which is the first part of the symbol's name ("play" for "play.fill").
std::string linkTitle(const PlacedView& link) {
    if (link.title) {
        return *link.title;
    }
    std::string texts;
    std::string symbol;
    collectTexts(link, texts, symbol);
    // Without a dot, find returns npos and substr keeps the whole name; a link with neither text
    // nor symbol gets an empty title.
    return texts.empty() ? symbol.substr(0, symbol.find('.')) : texts;
}

// Walks the placed tree in painting order and records its drawing commands.
class DisplayListRecorder {
  public:
    explicit DisplayListRecorder(const LaidOutTree& tree) {
        list_.canvas = tree.canvas;
        list_.widgetURL = tree.widgetURL;
        // The canvas is the bottom entry and is never popped, so back() is valid wherever a link
        // is met.
        clickable_.push_back(Rect{0, 0, tree.canvas.width, tree.canvas.height});
    }

    void paint(const PlacedView& view) {
        switch (view.type) {
            case PlacedView::Type::shape:
            case PlacedView::Type::color:
                if (view.fill && view.fill->color.alpha > 0 && isDrawable(view.frame)) {
                    list_.commands.emplace_back(
                        FillShape{view.frame, view.fill->shape, view.fill->color});
                }
                break;
            case PlacedView::Type::text:
                if (view.text && !view.text->string.empty() && isDrawable(view.frame)) {
                    const auto& text = *view.text;
                    list_.commands.emplace_back(DrawText{view.frame, text.string, text.font,
                                                         text.tracking, text.lineLimit, text.color,
                                                         text.wrapWidth, text.metrics.shaped});
                }
                break;
            case PlacedView::Type::image:
                if (view.symbol && isDrawable(view.frame)) {
                    // A symbol takes precedence over a bitmap when a view carries both.
                    list_.commands.emplace_back(DrawSymbol{view.frame, view.symbol->systemName,
                                                           view.symbol->font, view.symbol->color});
                } else if (view.bitmap && view.bitmap->bitmap && view.bitmap->opacity > 0 &&
                           isDrawable(view.frame)) {
                    list_.commands.emplace_back(
                        DrawImage{view.frame, view.bitmap->bitmap, view.bitmap->opacity});
                }
                break;
            case PlacedView::Type::link:
                if (view.url) {
                    // A link 100 wide inside a clip from x = 20 to 60 gets a region from 20 to 60.
                    // If nothing is left, the region is dropped but the label is still painted.
                    Rect region = intersection(view.frame, clickable_.back());
                    if (isDrawable(region)) {
                        list_.commands.emplace_back(LinkRegion{region, *view.url, linkTitle(view)});
                    }
                }
                paintChildren(view);
                return;
            case PlacedView::Type::modifier:
                if (view.clip) {
                    // A clip whose frame cannot be drawn becomes an empty rectangle instead of
                    // being skipped. Skipping it would show the content uncut, and the empty
                    // bounds also keep links inside it from getting a region.
                    Rect bounds = isDrawable(view.frame) ? view.frame : Rect{};
                    list_.commands.emplace_back(
                        PushClip{bounds, view.clip->shape, view.clip->antialiased});
                    // Intersecting with the previous top keeps nested clips cumulative. The pop
                    // after the children restores the outer area for the siblings that follow.
                    clickable_.push_back(intersection(bounds, clickable_.back()));
                    paintChildren(view);
                    clickable_.pop_back();
                    list_.commands.emplace_back(PopClip{});
                    // Returns instead of breaking, because the call after the switch would paint
                    // the children a second time, outside the clip.
                    return;
                }
                break;
            default:
                break;
        }
        paintChildren(view);
    }

    DisplayList take() { return std::move(list_); }

  private:
    void paintChildren(const PlacedView& view) {
        for (const PlacedView& child : view.children) {
            paint(child);
        }
    }

    DisplayList list_;
    // The area where clicks can land: the canvas cut by every clip around the current view.
    std::vector<Rect> clickable_;
};

}  // namespace

DisplayList makeDisplayList(const LaidOutTree& tree) {
    DisplayListRecorder recorder(tree);
    // Painted first with the same recorder, so the background lies below the root, and its links
    // lose to the root's where they overlap.
    if (tree.containerBackground) {
        recorder.paint(*tree.containerBackground);
    }
    recorder.paint(tree.root);
    return recorder.take();
}

}  // namespace ui::draw
