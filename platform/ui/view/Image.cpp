/*
 * Builds picture nodes for a bitmap or a symbol name; neither path loads or measures anything.
 */
#include "platform/ui/view/Image.h"

#include "platform/ui/view/ViewNode.h"

#include <utility>

namespace ui {

Image::Image(std::shared_ptr<const imaging::Bitmap> bitmap)
    : View(std::make_shared<const ViewNode>(
          ViewNode{ViewNode::BitmapImage{std::move(bitmap), false}})) {}

Image::Image(View view) : View(std::move(view)) {}

Image Image::systemName(std::string name) {
    return Image(
        View(std::make_shared<const ViewNode>(ViewNode{ViewNode::SystemImage{std::move(name)}})));
}

// Nodes are const and shared, so this copies the record, sets the flag and wraps it anew; the
// bitmap itself stays shared.
Image Image::resizable() const {
    const auto* bitmap = std::get_if<ViewNode::BitmapImage>(&node().content);
    if (bitmap == nullptr) {
        return *this;
    }
    ViewNode::BitmapImage copy = *bitmap;
    copy.resizable = true;
    return Image(View(std::make_shared<const ViewNode>(ViewNode{std::move(copy)})));
}

}  // namespace ui
