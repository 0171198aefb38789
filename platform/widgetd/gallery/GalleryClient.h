#pragma once

#include "platform/widgetd/GalleryKinds.h"

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace widgetd::gallery {

// The gallery's side of the host's bus API: what the extension offers, its previews, and
// placing a widget. Watches the host's name (activating the host if none runs) and reads the
// whole gallery on every appearance of the name and every GalleryChanged. Events come on the
// main loop; none comes after destruction.
class GalleryClient {
  public:
    struct Events {
        // The kinds on offer; empty when the extension offers none or could not say.
        std::function<void(std::vector<GalleryKind>)> gallery;
        // The host left the bus (true when it came back; the gallery follows).
        std::function<void(bool present)> host;
    };
    // The PNG (two device pixels per point), or nothing and why.
    using SnapshotAnswer = std::function<void(std::optional<std::string> png, std::string why)>;
    // The new widget's id, or the host's message when it refused.
    struct Refusal {
        std::string message;
    };
    using PlaceAnswer = std::function<void(std::variant<std::string, Refusal>)>;

    explicit GalleryClient(Events events);
    ~GalleryClient();
    GalleryClient(const GalleryClient&) = delete;
    GalleryClient& operator=(const GalleryClient&) = delete;

    void start();
    bool connected() const { return connection_ != nullptr; }
    void snapshot(const std::string& kind, const std::string& family, SnapshotAnswer answer);
    void place(const std::string& kind, const std::string& family, PlaceAnswer answer);

  private:
    static void onAppeared(GDBusConnection* connection, const gchar* name, const gchar* owner,
                           gpointer self);
    static void onVanished(GDBusConnection* connection, const gchar* name, gpointer self);
    static void onGalleryChanged(GDBusConnection* connection, const gchar* sender,
                                 const gchar* path, const gchar* interface, const gchar* signal,
                                 GVariant* parameters, gpointer self);
    void readGallery();
    // Calls `method`; `done` gets the reply, or nothing and the error's message. Not called
    // once the client is gone.
    void call(const char* method, GVariant* parameters, const char* replyType,
              std::function<void(GVariant* reply, std::string error)> done);

    Events events_;
    guint watch_ = 0;
    guint signal_ = 0;
    GDBusConnection* connection_ = nullptr;
    GCancellable* cancellable_ = g_cancellable_new();
};

}  // namespace widgetd::gallery
