// The states without content to lay out: the closed application and the empty widget.

#include "platform/foundation/Bundle.h"
#include "platform/ui/view/Views.h"
#include "views/Palette.h"
#include "views/PluginWidgetView.h"
#include "views/TextRules.h"

namespace tavrinel {

using namespace ui;

// Drawn by tiles for a known plugin that is neither previewed nor running. Content may be absent
// here, and an empty note counts as none, so both give the default title.
View PluginWidgetView::stopped() const {
    const auto& content = entry.content;
    // A plugin may say in its note why it is closed; the note is shown nowhere else.
    std::string title = content && isNonEmpty(content->note) ? *content->note : "Tavrinel fechado";
    return VStack(
        HorizontalAlignment::leading, 8,
        {
            header(),
            Spacer(0),
            Text(title).font(Font::system(13, FontWeight::semibold)).foregroundStyle(ink()),
            Text(foundation::Bundle::main().localizedString("Toque para abrir o Tavrinel."))
                .font(Font::system(11))
                .foregroundStyle(ink2()),
        });
}

View PluginWidgetView::empty(const std::string& message) const {
    const auto& content = entry.content;
    // Without plugin info, as after a removal, a plain product name stands in for the header.
    View top = entry.info ? header()
                          : View(Text(foundation::Bundle::main().localizedString("Tavrinel"))
                                     .font(Font::system(13, FontWeight::bold))
                                     .foregroundStyle(ink()));
    std::optional<View> actionRow;
    // Checked again because tiles picks the removed state before it looks at running, so content
    // that is not live can arrive here; its buttons are then left out.
    bool live = entry.preview || (content && content->running == true);
    if (live && content && content->actions && !content->actions->empty()) {
        bool isSmall = family() == widgetkit::WidgetFamily::systemSmall;
        // With five actions, the small size asks for three buttons without titles and any other
        // size for four with titles, the same limits as the small and large cards.
        actionRow = isSmall ? buttons(3, false) : buttons(4, true);
    }
    // The spacer keeps the top at the upper edge and pushes the message and buttons to the bottom.
    return VStack(HorizontalAlignment::leading, 8,
                  {
                      top,
                      Spacer(0),
                      Text(message).font(Font::system(11.5)).foregroundStyle(ink2()).lineLimit(4),
                      actionRow,
                  });
}

}  // namespace tavrinel
