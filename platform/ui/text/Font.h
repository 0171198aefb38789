#pragma once

namespace ui {

// Weights by their numeric value. The platform's names map as semibold 600, bold 700,
// heavy 800, black 900 (not Pango's names: its "heavy" is 900).
enum class FontWeight {
    ultraLight = 100,
    thin = 200,
    light = 300,
    regular = 400,
    medium = 500,
    semibold = 600,
    bold = 700,
    heavy = 800,
    black = 900,
};

// The system font (the project's own font set, identical on every machine) at a size in points.
struct Font {
    double size = 13;
    FontWeight weight = FontWeight::regular;

    static Font system(double size, FontWeight weight = FontWeight::regular) {
        return {size, weight};
    }
    bool operator==(const Font&) const = default;
};

}  // namespace ui
