#pragma once

#include "platform/ui/geometry/Geometry.h"

// Contrast of colours as readers of a screen see it: WCAG 2's relative luminance and ratio.
namespace tavrinel::validation {

// The least ratio at which a text of the widgets' sizes reads well against what is behind it.
inline constexpr double minimumTextContrast = 3.0;

// `top`, with its opacity, laid over the opaque `bottom`.
ui::RGBA over(const ui::RGBA& top, const ui::RGBA& bottom);

// From 1 (the same luminance) to 21 (black on white); opacity is not looked at.
double contrastRatio(const ui::RGBA& a, const ui::RGBA& b);

}  // namespace tavrinel::validation
