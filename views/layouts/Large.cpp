#include "platform/ui/view/Views.h"
#include "views/PluginWidgetView.h"

namespace tavrinel {

using namespace ui;

// The large card: the header, a row of artwork beside titles and progress, up to four rows, and
// the buttons with their titles at the bottom.
View PluginWidgetView::large() const {
    const auto& content = entry.content;
    std::optional<View> actionRow;
    if (content && content->actions && !content->actions->empty()) {
        actionRow = buttons(4, true);
    }
    return VStack(
        HorizontalAlignment::leading, 10,
        {
            header(),
            HStack(VerticalAlignment::top, 12,
                   {artwork(110), VStack(HorizontalAlignment::leading, 6, {titles(), progress()})}),
            lines(4),
            Spacer(0),
            actionRow,
        });
}

}  // namespace tavrinel
