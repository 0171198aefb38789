// The blocks every layout is built from: header, artwork, titles, progress bar, list lines and
// buttons. Each reads the entry itself; the layouts only choose where they go.

#include "platform/foundation/Unicode.h"
#include "platform/ui/view/Views.h"
#include "store/StoreImage.h"
#include "views/Palette.h"
#include "views/PluginWidgetView.h"
#include "views/TextRules.h"

#include <algorithm>

namespace tavrinel {

using namespace ui;

namespace {

// Drawn as text, like a plugin's own icon, when neither the index entry nor the content gives one.
constexpr const char* puzzlePiece = "\U0001F9E9";
constexpr auto continuous = RoundedCornerStyle::continuous;

// Copies at most `count` elements, and treats an absent list as an empty one. The min keeps the
// end iterator inside the list: 2 elements with a count of 5 give 2.
template <typename T>
std::vector<T> firstElements(const std::optional<std::vector<T>>& list, std::size_t count) {
    if (!list) {
        return {};
    }
    return std::vector<T>(list->begin(), list->begin() + std::min(count, list->size()));
}

}  // namespace

View PluginWidgetView::header() const {
    const auto& info = entry.info;
    const auto& content = entry.content;
    // The plugin's own name and icon come first here, while the accent prefers the content's.
    std::string icon = puzzlePiece;
    if (info && info->icon) {
        icon = *info->icon;
    } else if (content && content->icon) {
        icon = *content->icon;
    }
    // Falls back differently from the icon: once there is an index entry its name is used and the
    // content's is not looked at, while an entry without an icon still lets the content's icon
    // through.
    std::string name = "Tavrinel";
    if (info) {
        name = info->name;
    } else if (content && content->name) {
        name = *content->name;
    }
    std::optional<View> badge;
    if (content && isNonEmpty(content->badge)) {
        // White on the accent is a pair that checkAccentContrast measures, so a change of either
        // colour here has to be made there too. An empty badge gets no view, as its padding would
        // otherwise show as a small blank patch.
        badge = Text(*content->badge)
                    .font(Font::system(9, FontWeight::heavy))
                    .foregroundStyle(Color::white())
                    .padding(Edges::horizontal, 5)
                    .padding(Edges::vertical, 2)
                    .background(accent(), RoundedRectangle(3, continuous));
    }
    // The Spacer takes the free width and pushes the badge to the trailing edge. The name is held
    // to one line, so a long one is cut instead of making the header taller.
    return HStack(VerticalAlignment::center, 6,
                  {
                      Text(icon)
                          .font(Font::system(12))
                          .frame(20, 20, Alignment::center)
                          .background(tile(), RoundedRectangle(4, continuous)),
                      Text(foundation::uppercased(name))
                          .font(Font::system(9.5, FontWeight::bold))
                          .tracking(0.6)
                          .foregroundStyle(ink2())
                          .lineLimit(1),
                      Spacer(0),
                      badge,
                  });
}

View PluginWidgetView::artwork(double side) const {
    std::optional<std::string> name;
    if (entry.content) {
        name = entry.content->image;
    }
    // No content, no image name and an image that cannot be had all end the same way: an empty
    // view, with no placeholder.
    auto image = Store::image(name, 360);
    if (!image) {
        return EmptyView();
    }
    // Fill keeps the picture's proportions and covers the whole square, so a wide picture
    // overflows at the sides. The clip comes after the frame in order to cut that overflow and
    // round the corners of the square, not those of the picture.
    return Image(std::move(image))
        .resizable()
        .aspectRatio(std::nullopt, ContentMode::fill)
        .frame(side, side, Alignment::center)
        .clipShape(RoundedRectangle(6, continuous));
}

View PluginWidgetView::titles() const {
    const auto& content = entry.content;
    std::optional<View> title;
    std::optional<View> subtitle;
    if (content && isNonEmpty(content->title)) {
        // The large family has room for a bigger title. Both sizes allow two lines, and what goes
        // beyond them is what checkTextCuts reports.
        double size = family() == widgetkit::WidgetFamily::systemLarge ? 17 : 14;
        title = Text(*content->title)
                    .font(Font::system(size, FontWeight::semibold))
                    .foregroundStyle(ink())
                    .lineLimit(2);
    }
    if (content && isNonEmpty(content->subtitle)) {
        subtitle =
            Text(*content->subtitle).font(Font::system(11.5)).foregroundStyle(ink2()).lineLimit(1);
    }
    // A missing title or subtitle stays an empty optional in the list, so either one can stand
    // alone.
    return VStack(HorizontalAlignment::leading, 2, {title, subtitle});
}

View PluginWidgetView::progress() const {
    if (!entry.content || !entry.content->progress) {
        return EmptyView();
    }
    // For example, 1.4 draws a full bar and -0.2 an empty one.
    double value = *entry.content->progress;
    // A fraction, 1 meaning done; out-of-range values are held to the bar's ends.
    double fraction = value <= 0 ? 0 : value > 1 ? 1 : value;
    Color fill = accent();
    // The width is known only from the proxy, so the filled part is worked out here: 0.25 of a bar
    // 200 wide is 50. Both values are captured by copy, which keeps the closure valid after this
    // method returns.
    return GeometryReader([fraction, fill](const GeometryProxy& proxy) {
               return ZStack(Alignment::leading, {
                                                     Rectangle().fill(tile()),
                                                     Rectangle().fill(fill).frame(
                                                         fraction * proxy.size.width, std::nullopt),
                                                 });
           })
        .frame(std::nullopt, 3)
        .clipShape(RoundedRectangle(1.5, continuous));
}

View PluginWidgetView::lines(std::size_t count) const {
    std::vector<Row> rows;
    if (entry.content) {
        // Rows past `count` are dropped without a sign: with 6 lines and a count of 4, the last
        // two are not drawn, and checkTextCuts cannot report them either.
        rows = firstElements(entry.content->lines, count);
    }
    Color bar = accent();
    return VStack(
        HorizontalAlignment::leading, 5, {ForEach(rows, [&bar](const Row& row) {
            std::optional<View> detail;
            if (isNonEmpty(row.detail)) {
                detail =
                    Text(*row.detail).font(Font::system(10.5)).foregroundStyle(ink2()).lineLimit(1);
            }
            // Spacer(4) keeps a gap of at least 4 between text and detail and pushes the detail to
            // the trailing edge. Both are single lines, so rows keep the same height whatever
            // their length.
            return HStack(
                VerticalAlignment::center, 6,
                {
                    Rectangle().fill(bar).frame(3, 12),
                    Text(row.text).font(Font::system(11.5)).foregroundStyle(ink()).lineLimit(1),
                    Spacer(4),
                    detail,
                });
        })});
}

View PluginWidgetView::buttons(std::size_t count, bool labels) const {
    std::vector<Action> actions;
    if (entry.content) {
        actions = firstElements(entry.content->actions, count);
    }
    Color tint = accent();
    return HStack(
        VerticalAlignment::center, 6, {ForEach(actions, [&](const Action& action) {
            View label;
            // `labels` matters only to an action with a symbol: true shows symbol and title, false
            // the symbol alone. An action without a symbol shows its title either way, since its
            // button would otherwise be blank.
            if (isNonEmpty(action.symbol) && labels) {
                label = Label(action.title, *action.symbol)
                            .font(Font::system(11, FontWeight::semibold));
            } else if (isNonEmpty(action.symbol)) {
                label =
                    Image::systemName(*action.symbol).font(Font::system(12, FontWeight::semibold));
            } else {
                label = Text(action.title).font(Font::system(11, FontWeight::semibold));
            }
            // The infinite maximum width lets the buttons stretch across the row. The frame comes
            // before the background so that the tinted rectangle fills the stretched area and not
            // just the space behind the label.
            return Link(
                link(action.id),
                label.lineLimit(1)
                    .foregroundStyle(tint)
                    .frame(FlexibleFrame{
                        .maxWidth = infinity, .minHeight = 26, .alignment = Alignment::center})
                    .background(tint.opacity(0.12), RoundedRectangle(4, continuous)));
        })});
}

}  // namespace tavrinel
