/*
 * Rates two colours by turning each into a WCAG luminance and dividing the lighter by the darker;
 * since contrastRatio ignores alpha, a translucent colour has to go through `over` first.
 */
#include "validation/Contrast.h"

#include <algorithm>
#include <cmath>

namespace tavrinel::validation {
namespace {

// Undoes the sRGB transfer curve: 0.5 becomes about 0.214.
double linear(double component) {
    const double c = std::clamp(component, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const ui::RGBA& colour) {
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
           0.0722 * linear(colour.blue);
}

}  // namespace

ui::RGBA over(const ui::RGBA& top, const ui::RGBA& bottom) {
    const double a = std::clamp(top.alpha, 0.0, 1.0);
    auto mix = [a](double t, double b) { return t * a + b * (1 - a); };
    return {mix(top.red, bottom.red), mix(top.green, bottom.green), mix(top.blue, bottom.blue), 1};
}

double contrastRatio(const ui::RGBA& a, const ui::RGBA& b) {
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    const double first = luminance(a) + 0.05;
    const double second = luminance(b) + 0.05;
    return std::max(first, second) / std::min(first, second);
}

}  // namespace tavrinel::validation
