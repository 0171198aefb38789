#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ui::raster {

// The project's own font set, shared by measurement and drawing.
//
// It holds a fontconfig configuration with only the project's font files (Inter as the system
// font, Noto Color Emoji for emoji, Material Icons for symbols) and no system configuration, so
// text shapes and draws the same on every machine whatever else is installed. Loading it costs
// tens of milliseconds, so it is built once per process, on first use.
//
// Pango's font map and context are not safe to use from several threads at once: every use of
// context() must hold lock(). The lock may be taken again by a thread that holds it: a laid-out
// text lets go of its Pango objects under it, whenever its last owner lets go of it.
class FontLibrary {
  public:
    static const FontLibrary& shared();

    // The Pango family lists of text and of symbols.
    static constexpr const char* textFamily = "Inter,Noto Color Emoji";
    static constexpr const char* symbolFamily = "Material Icons";

    // An unhinted context in points (identity matrix, glyph positions not rounded), so that a
    // layout measures the same as it draws at any scale.
    PangoContext* context() const { return context_; }
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(mutex_); }

    // Font files of the set that are not installed; empty when the set is complete.
    const std::vector<std::string>& missingFiles() const { return missingFiles_; }

    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

  private:
    FontLibrary();
    ~FontLibrary() = delete;

    FcConfig* config_ = nullptr;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    std::vector<std::string> missingFiles_;
    mutable std::recursive_mutex mutex_;
};

}  // namespace ui::raster
