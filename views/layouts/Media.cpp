// The player face of a plugin: a full-bleed picture on black with an optional badge, above a
// control bar with the titles and up to four icon controls. It uses the fixed palette, not the
// plugin's accent.

#include "platform/ui/view/Views.h"
#include "store/StoreImage.h"
#include "views/Palette.h"
#include "views/PluginWidgetView.h"
#include "views/TextRules.h"

namespace tavrinel {

using namespace ui;

namespace {

constexpr auto continuous = RoundedCornerStyle::continuous;

enum class ControlRole { primary, star, plain };

ControlRole roleOf(const Action& action) {
    const auto& symbol = action.symbol;
    if (symbol && (symbol->starts_with("play") || symbol->starts_with("pause"))) {
        return ControlRole::primary;
    }
    if (symbol == "star.fill") {
        return ControlRole::star;
    }
    return ControlRole::plain;
}

// In the small size only the transport controls stay.
bool isTransportControl(const Action& action) {
    const auto& symbol = action.symbol;
    return symbol && (symbol->find("play") != std::string::npos ||
                      symbol->find("pause") != std::string::npos || symbol->starts_with("forward"));
}

View controlLabel(const Action& action) {
    ControlRole role = roleOf(action);
    bool primary = role == ControlRole::primary;
    Color foreground = primary                     ? glaze()
                       : role == ControlRole::star ? colorFromHex("#c98a00", cobalt())
                                                   : cobalt();
    double side = primary ? 32 : 28;
    return Image::systemName(isNonEmpty(action.symbol) ? *action.symbol : "circle")
        .font(Font::system(primary ? 13 : 12, FontWeight::semibold))
        .foregroundStyle(foreground)
        .frame(side, side, Alignment::center)
        .background(primary ? cobalt() : Color::clear(), RoundedRectangle(4, continuous));
}

}  // namespace

View PluginWidgetView::media() const {
    const bool isSmall = family() == widgetkit::WidgetFamily::systemSmall;
    const auto& content = entry.content;
    std::vector<Action> actions;
    if (content && content->actions) {
        actions = *content->actions;
    }

    // Picture area.
    std::optional<std::string> imageName;
    if (content) {
        imageName = content->image;
    }
    std::optional<View> picture;
    if (auto image = Store::image(imageName, 900)) {
        picture = Image(std::move(image)).resizable().aspectRatio(std::nullopt, ContentMode::fill);
    }
    std::optional<View> badge;
    if (content && isNonEmpty(content->badge)) {
        badge = Text(*content->badge)
                    .font(Font::system(9, FontWeight::bold))
                    .foregroundStyle(Color::white())
                    .padding(Edges::horizontal, 5)
                    .padding(Edges::vertical, 2)
                    .background(Color::black().opacity(0.6), RoundedRectangle(3, continuous))
                    .padding(8);
    }
    View pictureArea = View(Color::black())
                           .overlay(View(picture), Alignment::center)
                           .overlay(View(badge), Alignment::topLeading)
                           .frame(FlexibleFrame{.maxWidth = infinity, .maxHeight = infinity})
                           .clipped();

    // Control bar.
    std::vector<Action> controls;
    for (const auto& action : actions) {
        if (!isSmall || isTransportControl(action)) {
            controls.push_back(action);
        }
    }
    if (controls.size() > 4) {
        controls.resize(4);
    }
    std::vector<View> barItems;
    if (!isSmall) {
        std::optional<View> subtitle;
        if (content && isNonEmpty(content->subtitle)) {
            subtitle = Text(*content->subtitle)
                           .font(Font::system(10.5))
                           .foregroundStyle(ink2())
                           .lineLimit(1);
        }
        std::string title = content && content->title ? *content->title : "";
        barItems.push_back(VStack(HorizontalAlignment::leading, 1,
                                  {Text(title)
                                       .font(Font::system(12, FontWeight::semibold))
                                       .foregroundStyle(ink())
                                       .lineLimit(1),
                                   subtitle}));
        barItems.push_back(Spacer(4));
    }
    for (const auto& action : controls) {
        barItems.push_back(Link(link(action.id), controlLabel(action), action.title));
        if (isSmall) {
            barItems.push_back(Spacer(0));
        }
    }
    // The row spans the bar even when no control is left (the small size filters them all
    // out): an empty row would shrink the bar, and its top rule, to the width of its padding.
    // With controls or titles the row already takes the whole width, so nothing else moves.
    View controlBar =
        HStack(VerticalAlignment::center, 4, std::move(barItems))
            .frame(FlexibleFrame{.maxWidth = infinity})
            .padding(Edges::horizontal, 10)
            .frame(std::nullopt, isSmall ? 44 : 50)
            .background(glaze())
            .overlay(Rectangle().fill(cobalt()).frame(std::nullopt, 2), Alignment::top);

    return VStack(HorizontalAlignment::center, 0, {pictureArea, controlBar});
}

}  // namespace tavrinel
