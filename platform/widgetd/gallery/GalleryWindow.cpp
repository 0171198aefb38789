/*
 * Builds the gallery window and keeps its cards in step with what the client reports. A new offer
 * replaces kinds_ and rebuilds the cards; each card then shows its preview from the cache or asks
 * the client for it, and the reply fills the cache and redraws the cards still showing that kind
 * and size. Signal handlers hold plain pointers to the window and to its cards, so widgets must be
 * removed before the cards they point at. Replies from the client may outlast the window and check
 * alive_ before touching it.
 */
#include "platform/widgetd/gallery/GalleryWindow.h"

#include <algorithm>

namespace widgetd::gallery {
namespace {

// The previews come drawn at two device pixels per point.
constexpr int previewScale = 2;
constexpr int cardWidth = 380;

constexpr char style[] = R"CSS(
.gallery-card { padding: 12px; border-radius: 12px; }
.gallery-card .gallery-name { font-weight: bold; font-size: 1.1em; }
.gallery-status { padding: 4px 12px; }
)CSS";

// An empty text, or one that starts with anything but a to z, comes back unchanged; "média"
// becomes "Média", as only the first byte is looked at.
std::string capitalised(std::string text) {
    // The labels are Portuguese words whose first letter is ASCII.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

void setAccessibleName(GtkWidget* widget, const std::string& name) {
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (accessible) {
        atk_object_set_name(accessible, name.c_str());
    }
}

// The line break keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would share
// one key.
std::string previewKey(const std::string& kind, const std::string& family) {
    return kind + "\n" + family;
}

// Returns a surface the caller must destroy, or null when the bytes don't decode as PNG. With a
// scale of 2, a picture 340 pixels wide takes up 170 points. The window only helps GDK choose a
// fitting kind of surface.
cairo_surface_t* surfaceFromPNG(const std::string& png, GdkWindow* window) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) {
        return nullptr;
    }
    cairo_surface_t* surface = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
            // The pixbuf belongs to the loader, so the surface has to be made before the loader is
            // released below.
            surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, previewScale, window);
        }
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return surface;
}

}  // namespace

GalleryWindow::GalleryWindow(GtkApplication* application, GalleryClient& client) : client_(client) {
    window_ = gtk_application_window_new(application);
    gtk_window_set_title(GTK_WINDOW(window_), "Widgets");
    gtk_window_set_default_size(GTK_WINDOW(window_), 1220, 760);

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, style, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_),
                                              GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen keeps its own reference to the provider, so the style outlives this one.
    g_object_unref(css);

    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
    gtk_header_bar_set_title(GTK_HEADER_BAR(header), "Widgets");
    gtk_header_bar_set_subtitle(GTK_HEADER_BAR(header), "Adicionar à área de trabalho");
    gtk_window_set_titlebar(GTK_WINDOW(window_), header);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);

    search_ = gtk_search_entry_new();
    gtk_entry_set_placeholder_text(GTK_ENTRY(search_), "Buscar widgets");
    setAccessibleName(search_, "Buscar widgets");
    gtk_widget_set_margin_start(search_, 12);
    gtk_widget_set_margin_end(search_, 12);
    gtk_widget_set_margin_top(search_, 12);
    gtk_box_pack_start(GTK_BOX(box), search_, FALSE, FALSE, 0);
    g_signal_connect_swapped(search_, "search-changed",
                             G_CALLBACK(+[](GalleryWindow* self) { self->refilter(); }), this);

    status_ = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(status_), 0);
    gtk_label_set_line_wrap(GTK_LABEL(status_), TRUE);
    gtk_label_set_selectable(GTK_LABEL(status_), TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(status_), "gallery-status");
    gtk_box_pack_start(GTK_BOX(box), status_, FALSE, FALSE, 4);

    nothingFound_ = gtk_label_new("Nenhum widget encontrado.");
    // Keeps the show_all at the end of the constructor from revealing this label; only refilter
    // decides when it is seen.
    gtk_widget_set_no_show_all(nothingFound_, TRUE);
    gtk_box_pack_start(GTK_BOX(box), nothingFound_, FALSE, FALSE, 12);

    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);

    flow_ = gtk_flow_box_new();
    gtk_flow_box_set_selection_mode(GTK_FLOW_BOX(flow_), GTK_SELECTION_NONE);
    gtk_flow_box_set_homogeneous(GTK_FLOW_BOX(flow_), FALSE);
    gtk_flow_box_set_max_children_per_line(GTK_FLOW_BOX(flow_), 6);
    gtk_flow_box_set_column_spacing(GTK_FLOW_BOX(flow_), 12);
    gtk_flow_box_set_row_spacing(GTK_FLOW_BOX(flow_), 12);
    gtk_widget_set_valign(flow_, GTK_ALIGN_START);
    gtk_widget_set_margin_start(flow_, 12);
    gtk_widget_set_margin_end(flow_, 12);
    gtk_widget_set_margin_bottom(flow_, 12);
    setAccessibleName(flow_, "Widgets disponíveis");
    // GTK calls the filter with this window as its data, and the filter reads search_, which
    // therefore has to exist by now.
    gtk_flow_box_set_filter_func(GTK_FLOW_BOX(flow_), &GalleryWindow::filter, this, nullptr);
    gtk_container_add(GTK_CONTAINER(scrolled), flow_);

    say("Procurando os widgets disponíveis…");
    gtk_widget_show_all(window_);
}

// Each pending reply holds its own copy of the shared flag, so the flag can still be read after
// the window is gone and tells the reply to do nothing.
GalleryWindow::~GalleryWindow() {
    *alive_ = false;
}

// An empty message hides the line altogether, so it takes no room above the cards.
void GalleryWindow::say(const std::string& message) {
    gtk_label_set_text(GTK_LABEL(status_), message.c_str());
    gtk_widget_set_visible(status_, !message.empty());
}

// The cards stay as they are while the host is away. Its return changes nothing here; the message
// stands until the next showGallery replaces it.
void GalleryWindow::hostPresent(bool present) {
    if (!present) {
        say("O serviço de widgets não está rodando; a galeria volta quando ele voltar.");
    }
}

void GalleryWindow::showGallery(std::vector<GalleryKind> kinds) {
    kinds_ = std::move(kinds);
    say(kinds_.empty() ? "Nenhum widget disponível: nenhum plugin publicou nada ainda." : "");
    rebuild();
}

// Builds all cards anew from kinds_. The old widgets are removed first because their handlers
// point into cards_; clearing the cards before them would leave those pointers dangling.
void GalleryWindow::rebuild() {
    gtk_container_foreach(
        GTK_CONTAINER(flow_),
        +[](GtkWidget* child, gpointer flow) { gtk_container_remove(GTK_CONTAINER(flow), child); },
        flow_);
    cards_.clear();
    for (const auto& kind : kinds_) {
        // A kind without sizes has nothing to preview or place, and front() below needs at least
        // one.
        if (kind.families.empty()) {
            continue;
        }
        // Each card is allocated on its own so that its address holds while cards_ grows; the
        // handlers and the flow box's child keep that address.
        auto card = std::make_unique<Card>(Card{this, kind, "", nullptr, nullptr});
        auto previous = chosen_.find(kind.kind);
        // The earlier choice is kept only if it is still offered. If b was chosen from a and b and
        // the kind now comes in a alone, the card falls back to a. This must be settled before
        // cardWidget, which presses the toggle of card.family.
        card->family =
            previous != chosen_.end() && std::find(kind.families.begin(), kind.families.end(),
                                                   previous->second) != kind.families.end()
                ? previous->second
                : kind.families.front();
        GtkWidget* widget = cardWidget(*card);
        gtk_flow_box_insert(GTK_FLOW_BOX(flow_), widget, -1);
        // The flow box wraps the inserted box in a child of its own. The filter is given that
        // wrapper, not the box, so the card is attached to the wrapper.
        card->child = gtk_widget_get_parent(widget);
        g_object_set_data(G_OBJECT(card->child), "gallery-card", card.get());
        cards_.push_back(std::move(card));
    }
    gtk_widget_show_all(flow_);
    // Previews are asked for once every card is in cards_, since a reply finds its cards by
    // searching there.
    for (auto& card : cards_) {
        showPreview(*card);
    }
    refilter();
}

// Builds the card's widgets and returns the outer box, not yet in any container. It sets
// card.preview but leaves the picture to showPreview. The card must stay at its address as long as
// the widgets live, since the handlers receive a pointer to it.
GtkWidget* GalleryWindow::cardWidget(Card& card) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_style_context_add_class(gtk_widget_get_style_context(box), "gallery-card");
    gtk_widget_set_size_request(box, cardWidth, -1);

    card.preview = gtk_image_new();
    gtk_widget_set_halign(card.preview, GTK_ALIGN_START);
    gtk_widget_set_valign(card.preview, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(box), card.preview, FALSE, FALSE, 0);

    GtkWidget* name = gtk_label_new(card.kind.name.c_str());
    gtk_label_set_xalign(GTK_LABEL(name), 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(name), "gallery-name");
    gtk_box_pack_start(GTK_BOX(box), name, FALSE, FALSE, 0);

    if (!card.kind.description.empty()) {
        GtkWidget* description = gtk_label_new(card.kind.description.c_str());
        gtk_label_set_xalign(GTK_LABEL(description), 0);
        gtk_label_set_line_wrap(GTK_LABEL(description), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(description), 40);
        gtk_style_context_add_class(gtk_widget_get_style_context(description), "dim-label");
        gtk_box_pack_start(GTK_BOX(box), description, FALSE, FALSE, 0);
    }

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    // Only the sizes the kind is offered in; each a toggle of one group.
    GtkWidget* sizes = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(sizes), "linked");
    GSList* group = nullptr;
    for (const auto& family : card.kind.families) {
        const std::string label = capitalised(familyLabel(family));
        GtkWidget* toggle = gtk_radio_button_new_with_label(group, label.c_str());
        // The group's list changes with each button added, so it is fetched again for the next
        // one.
        group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(toggle));
        gtk_toggle_button_set_mode(GTK_TOGGLE_BUTTON(toggle), FALSE);
        setAccessibleName(toggle, card.kind.name + " " + familyLabel(family));
        // Set before the handler is connected, so building the card doesn't count as a choice and
        // asks for no preview.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), family == card.family);
        // The toggle owns this copy of the family and frees it when it goes.
        g_object_set_data_full(G_OBJECT(toggle), "gallery-family", g_strdup(family.c_str()),
                               g_free);
        g_signal_connect(toggle, "toggled", G_CALLBACK(+[](GtkToggleButton* button, gpointer data) {
                             // Changing size fires the signal twice, once for the button released
                             // and once for the one pressed; only the pressed one counts.
                             if (!gtk_toggle_button_get_active(button)) {
                                 return;
                             }
                             auto* chosen = static_cast<Card*>(data);
                             chosen->window->choose(*chosen,
                                                    static_cast<const char*>(g_object_get_data(
                                                        G_OBJECT(button), "gallery-family")));
                         }),
                         &card);
        gtk_box_pack_start(GTK_BOX(sizes), toggle, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(row), sizes, FALSE, FALSE, 0);

    GtkWidget* add = gtk_button_new_with_label("Adicionar");
    gtk_style_context_add_class(gtk_widget_get_style_context(add), "suggested-action");
    setAccessibleName(add, "Adicionar " + card.kind.name);
    g_signal_connect(add, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                         auto* pressed = static_cast<Card*>(data);
                         pressed->window->add(*pressed);
                     }),
                     &card);
    gtk_box_pack_end(GTK_BOX(row), add, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
    return box;
}

// The card's own family is lost at the next rebuild; the entry in chosen_ is what carries the
// choice over.
void GalleryWindow::choose(Card& card, const std::string& family) {
    card.family = family;
    chosen_[card.kind.kind] = family;
    showPreview(card);
}

// Draws from the cache when the preview is there. Otherwise it clears the picture and asks the
// client; the reply stores the PNG and calls this method again, which then finds it in the cache.
void GalleryWindow::showPreview(Card& card) {
    // A family without known points gets a square of 170 by 170.
    auto size = familyPoints(card.family).value_or(std::pair{170, 170});
    // The preview's room is the widget's real size, before and after the picture comes.
    gtk_widget_set_size_request(card.preview, size.first, size.second);
    const std::string key = previewKey(card.kind.kind, card.family);
    if (auto found = previews_.find(key); found != previews_.end()) {
        if (cairo_surface_t* surface =
                surfaceFromPNG(found->second, gtk_widget_get_window(window_))) {
            gtk_image_set_from_surface(GTK_IMAGE(card.preview), surface);
            // The image holds its own reference to the surface, so this one can go.
            cairo_surface_destroy(surface);
        }
        setAccessibleName(card.preview,
                          "Prévia de " + card.kind.name + " " + familyLabel(card.family));
        return;
    }
    // The picture of the previously chosen size must not stay in the new size's room while the
    // answer is on its way.
    gtk_image_clear(GTK_IMAGE(card.preview));
    client_.snapshot(card.kind.kind, card.family,
                     [this, alive = alive_, kind = card.kind.kind, family = card.family](
                         std::optional<std::string> png, std::string why) {
                         if (!*alive) {
                             return;
                         }
                         if (!png) {
                             g_message("sem prévia de %s %s: %s", kind.c_str(), family.c_str(),
                                       why.c_str());
                             return;
                         }
                         previews_[previewKey(kind, family)] = std::move(*png);
                         for (auto& shown : cards_) {
                             // If another size was picked in the meantime, no card matches: the
                             // picture is kept for later and nothing on screen changes.
                             if (shown->kind.kind == kind && shown->family == family) {
                                 showPreview(*shown);
                             }
                         }
                     });
}

// The label is fixed when the button is pressed, so the outcome names the size that was asked for
// even if the picker moves on or the card is rebuilt.
void GalleryWindow::add(Card& card) {
    const std::string label = card.kind.name + " (" + familyLabel(card.family) + ")";
    say("Adicionando " + label + "…");
    client_.place(
        card.kind.kind, card.family,
        [this, alive = alive_, label](std::variant<std::string, GalleryClient::Refusal> placed) {
            if (!*alive) {
                return;
            }
            if (std::holds_alternative<std::string>(placed)) {
                say(label + " foi adicionado à mesa.");
            } else {
                say("Não consegui adicionar " + label + ": " +
                    std::get<GalleryClient::Refusal>(placed).message);
            }
        });
}

gboolean GalleryWindow::filter(GtkFlowBoxChild* child, gpointer data) {
    auto* self = static_cast<GalleryWindow*>(data);
    auto* card = static_cast<Card*>(g_object_get_data(G_OBJECT(child), "gallery-card"));
    // During insertion the child has no card attached yet; it is let through, and the refilter
    // that ends rebuild decides.
    if (!card) {
        return TRUE;
    }
    return matchesSearch(card->kind, gtk_entry_get_text(GTK_ENTRY(self->search_)));
}

// Hides and shows the cards through the filter, then repeats the same test over cards_ to learn
// whether any is left. With three cards and no match the "nothing found" label shows; with no
// cards at all it stays hidden, as the status line speaks for that case.
void GalleryWindow::refilter() {
    gtk_flow_box_invalidate_filter(GTK_FLOW_BOX(flow_));
    const std::string query = gtk_entry_get_text(GTK_ENTRY(search_));
    const bool any = std::any_of(cards_.begin(), cards_.end(), [&](const auto& card) {
        return matchesSearch(card->kind, query);
    });
    gtk_widget_set_visible(nothingFound_, !any && !cards_.empty());
}

}  // namespace widgetd::gallery
