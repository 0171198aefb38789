#include "platform/ui/raster/FontLibrary.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <array>
#include <string_view>

namespace ui::raster {
namespace {

// Where Debian's font packages put the files (fonts-inter, fonts-noto-color-emoji,
// fonts-material-design-icons-iconfont). Only the upright Inter weights are loaded: the widgets
// never ask for italics, and Inter Display would compete with Inter for the same requests.
constexpr std::string_view interFolder = "/usr/share/fonts/opentype/inter/";
constexpr std::array<std::string_view, 9> interWeights{
    "Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black",
};
constexpr std::string_view emojiFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr std::string_view symbolFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// The rules of our configuration.
//
// Emoji that plugins use as icons (sun, hearts, warning sign, ...) are drawn in colour, as the
// platform's system font, which has no such glyphs, leaves them to the emoji font. Inter has
// plain drawings of a few: they are taken out of its character map. The emoji font is said to
// cover the emoji presentation selector U+FE0F, which its map lacks, because Pango gives a
// character and its selector only to a font that covers both; the shaper hides the selector as
// it hides any default-ignorable character without a glyph.
//
// Colour emoji come as bitmaps of one size (Noto Color Emoji holds 109-pixel glyphs), which must
// be scaled to the size asked for.
constexpr const char* configuration = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="scan">
    <test name="family"><string>Inter</string></test>
    <edit name="charset" mode="assign">
      <minus>
        <name>charset</name>
        <charset>
          <int>0x23CF</int> <int>0x24C2</int> <int>0x2600</int> <int>0x2665</int>
          <int>0x26A0</int> <int>0x2764</int> <int>0x2B06</int> <int>0x2B1C</int>
        </charset>
      </minus>
    </edit>
  </match>
  <match target="scan">
    <test name="family"><string>Noto Color Emoji</string></test>
    <edit name="charset" mode="assign">
      <plus><name>charset</name><charset><int>0xFE0F</int></charset></plus>
    </edit>
  </match>
  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <edit name="pixelsizefixupfactor" mode="assign">
      <divide>
        <name target="pattern">pixelsize</name>
        <name target="font">pixelsize</name>
      </divide>
    </edit>
  </match>
  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <test name="pixelsizefixupfactor" compare="not_eq"><double>1.0</double></test>
    <edit name="matrix" mode="assign">
      <times>
        <name>matrix</name>
        <matrix>
          <name>pixelsizefixupfactor</name> <double>0</double>
          <double>0</double> <name>pixelsizefixupfactor</name>
        </matrix>
      </times>
    </edit>
    <edit name="size" mode="assign">
      <divide><name>size</name><name>pixelsizefixupfactor</name></divide>
    </edit>
  </match>
</fontconfig>
)";

std::vector<std::string> fontFiles() {
    std::vector<std::string> files;
    for (auto weight : interWeights) {
        files.push_back(std::string(interFolder) + "Inter-" + std::string(weight) + ".otf");
    }
    files.emplace_back(emojiFile);
    files.emplace_back(symbolFile);
    return files;
}

}  // namespace

const FontLibrary& FontLibrary::shared() {
    // Lives as long as the process: Pango finishes some font work on threads of its own, which
    // a destructor running at exit could race with.
    static const FontLibrary* library = new FontLibrary();
    return *library;
}

FontLibrary::FontLibrary() {
    // FcConfigCreate reads no configuration file: no system fonts, no substitution rules, no
    // synthetic emboldening. Our one rule comes from memory; the files are added as application
    // fonts.
    config_ = FcConfigCreate();
    FcConfigParseAndLoadFromMemory(config_, reinterpret_cast<const FcChar8*>(configuration),
                                   FcTrue);
    for (const auto& file : fontFiles()) {
        if (!FcConfigAppFontAddFile(config_, reinterpret_cast<const FcChar8*>(file.c_str()))) {
            missingFiles_.push_back(file);
        }
    }

    // Pango starts fontconfig's default configuration (every system font) on its first font
    // map unless one is current, and waits for it before the first text: make ours current.
    // Nothing else in the processes that draw widgets uses fontconfig.
    FcConfigSetCurrent(config_);

    fontMap_ = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap_), config_);
    context_ = pango_font_map_create_context(fontMap_);

    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context_, FALSE);
    // Fixed rather than taken from the process locale, which differs between machines.
    pango_context_set_language(context_, pango_language_from_string("pt-br"));
    pango_context_set_base_dir(context_, PANGO_DIRECTION_LTR);
}

}  // namespace ui::raster
