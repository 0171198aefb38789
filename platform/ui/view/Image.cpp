#include "platform/ui/view/Image.h"

#include "platform/ui/view/ViewNode.h"

#include <utility>

namespace ui {

Image::Image(std::shared_ptr<const imaging::Bitmap> bitmap)
    : View(std::make_shared<const ViewNode>(ViewNode{BitmapImageNode{std::move(bitmap), false}})) {}

Image::Image(View view) : View(std::move(view)) {}

Image Image::systemName(std::string name) {
    return Image(
        View(std::make_shared<const ViewNode>(ViewNode{SystemImageNode{std::move(name)}})));
}

Image Image::resizable() const {
    const auto* bitmap = std::get_if<BitmapImageNode>(&node().content);
    if (bitmap == nullptr) {
        return *this;
    }
    BitmapImageNode copy = *bitmap;
    copy.resizable = true;
    return Image(View(std::make_shared<const ViewNode>(ViewNode{std::move(copy)})));
}

}  // namespace ui
