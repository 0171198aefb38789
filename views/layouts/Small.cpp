#include "platform/ui/view/Views.h"
#include "views/PluginWidgetView.h"

namespace tavrinel {

using namespace ui;

// The small card: the header at the top; artwork, titles, progress and icon buttons gathered at
// the bottom.
View PluginWidgetView::small() const {
    const auto& content = entry.content;
    std::optional<View> actionRow;
    if (content && content->actions && !content->actions->empty()) {
        actionRow = buttons(3, false);
    }
    return VStack(HorizontalAlignment::leading, 6,
                  {
                      header(),
                      Spacer(0),
                      HStack(VerticalAlignment::bottom, 8, {artwork(40), Spacer(0)}),
                      titles(),
                      progress(),
                      actionRow,
                  });
}

}  // namespace tavrinel
