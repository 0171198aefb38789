#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace widgetd::http {

// The gallery's pictures: each kind in each family as the extension draws its preview, asked of
// the extension as a program of its own (the host's extension process serves the desktop's
// widgets and is not to be held up by browsing), and kept once drawn until the next visit of
// the gallery, which asks for them afresh: a plugin's content or the index may have changed
// since. Callers pass only kinds and families the extension offers.
class GallerySnapshots {
  public:
    // The PNG, or nothing when the extension could not draw it.
    using Answer = std::function<void(std::optional<std::string> png)>;

    explicit GallerySnapshots(std::string extension) : extension_(std::move(extension)) {}
    ~GallerySnapshots();
    GallerySnapshots(const GallerySnapshots&) = delete;
    GallerySnapshots& operator=(const GallerySnapshots&) = delete;

    bool available() const { return !extension_.empty(); }
    // Drawn at `scale` device pixels per point (1, 2 or 3).
    void snapshot(const std::string& kind, const std::string& family, const std::string& appearance,
                  int scale, Answer answer);
    // Drops what was drawn; a drawing still on its way answers those waiting for it but is not
    // kept.
    void forget();

  private:
    std::uint64_t generation_ = 0;
    void startNext();
    void finish(const std::string& key, std::optional<std::string> png, bool keep);

    std::string extension_;
    std::map<std::string, std::string> drawn_;
    std::map<std::string, std::vector<Answer>> waiting_;
    // A gallery asks for every picture at once; a few extension programs at a time draw them.
    std::vector<std::string> queued_;
    int running_ = 0;
    GCancellable* cancellable_ = g_cancellable_new();
};

}  // namespace widgetd::http
