#pragma once

#include "platform/widgetd/GalleryKinds.h"
#include "platform/widgetd/gallery/GalleryClient.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace widgetd::gallery {

// The gallery window: every kind on offer as a card with its preview at the widget's real
// size, its name and description, a size picker of the sizes it is offered in, and "Adicionar";
// a search field above narrows the cards by name and description. Every control has a label
// of its own, so keyboard and screen readers reach all of it.
class GalleryWindow {
  public:
    GalleryWindow(GtkApplication* application, GalleryClient& client);
    ~GalleryWindow();
    GalleryWindow(const GalleryWindow&) = delete;
    GalleryWindow& operator=(const GalleryWindow&) = delete;

    GtkWindow* window() const { return GTK_WINDOW(window_); }
    void showGallery(std::vector<GalleryKind> kinds);
    void hostPresent(bool present);
    // The previews are drawn anew (the host's appearance changed, or the offer did).
    void forgetPreviews() { previews_.clear(); }

  private:
    struct Card {
        GalleryWindow* window;
        GalleryKind kind;
        std::string family;  // the size chosen in the picker
        GtkWidget* child;    // the flow box's child
        GtkWidget* preview;  // a GtkImage at the family's size
    };

    void rebuild();
    GtkWidget* cardWidget(Card& card);
    void choose(Card& card, const std::string& family);
    void showPreview(Card& card);
    void add(Card& card);
    void say(const std::string& message);
    void refilter();

    static gboolean filter(GtkFlowBoxChild* child, gpointer self);

    GalleryClient& client_;
    GtkWidget* window_;
    GtkWidget* search_;
    GtkWidget* status_;
    GtkWidget* flow_;
    GtkWidget* nothingFound_;
    std::vector<GalleryKind> kinds_;
    std::vector<std::unique_ptr<Card>> cards_;
    // The size each kind was last shown in, kept across a new reading of the gallery.
    std::map<std::string, std::string> chosen_;
    // Previews as the host drew them (PNG), by kind and family.
    std::map<std::string, std::string> previews_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace widgetd::gallery
