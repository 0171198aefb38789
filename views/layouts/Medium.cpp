#include "platform/ui/view/Views.h"
#include "views/PluginWidgetView.h"

namespace tavrinel {

using namespace ui;

// The medium card: artwork on the left when the content names an image, and a column of header,
// titles, up to two rows, then progress and buttons at the bottom. Naming an image trades the
// rows and the button titles for the picture, whether or not the picture loads.
View PluginWidgetView::medium() const {
    const auto& content = entry.content;
    const bool namesImage = content && content->image.has_value();
    std::optional<View> picture;
    std::optional<View> rows;
    std::optional<View> actionRow;
    if (namesImage) {
        picture = artwork(118);
    } else {
        rows = lines(2);
    }
    if (content && content->actions && !content->actions->empty()) {
        actionRow = buttons(4, !namesImage);
    }
    return HStack(VerticalAlignment::top, 12,
                  {
                      picture,
                      VStack(HorizontalAlignment::leading, 6,
                             {header(), titles(), rows, Spacer(0), progress(), actionRow}),
                  });
}

}  // namespace tavrinel
