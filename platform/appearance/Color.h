#pragma once

#include "platform/appearance/Appearance.h"
#include "platform/ui/geometry/Geometry.h"

#include <functional>
#include <memory>

namespace ui {

// A colour as views use it: either fixed sRGB components with an opacity, or dynamic, computed
// by a provider each time it is resolved for an appearance (so a view follows a change of
// appearance without being rebuilt). Colours are small values and cheap to copy; copies of a
// dynamic colour share its provider.
class Color {
  public:
    // Receives the appearance being drawn and answers the colour for it.
    using Provider = std::function<RGBA(Appearance)>;

    // Fully transparent.
    Color() = default;

    // Fixed sRGB components and opacity, each 0...1 (values outside are clamped when resolved).
    static Color sRGB(double red, double green, double blue, double opacity = 1);
    // A colour whose components come from `provider` at every resolution. The provider may run on
    // any thread and must not keep state.
    static Color dynamic(Provider provider);

    static Color black();
    static Color white();
    // Takes space where it is used as a view, and draws nothing.
    static Color clear();
    // The default colour of text and symbols: black at 85 % in the light appearance, white at
    // 85 % in the dark one; an unspecified appearance gets the light value.
    static Color primary();

    // This colour with its opacity multiplied by `factor` (0...1).
    Color opacity(double factor) const;

    // The components for one appearance, each clamped to 0...1.
    RGBA resolve(Appearance appearance) const;

    bool isDynamic() const { return provider_ != nullptr; }

    // Fixed colours are equal when their components are; dynamic ones when they share a provider
    // (the same colour object, copied) and have the same opacity factor.
    bool operator==(const Color& other) const;

  private:
    RGBA fixed_{0, 0, 0, 0};
    std::shared_ptr<const Provider> provider_;
    double opacityFactor_ = 1;
};

}  // namespace ui
