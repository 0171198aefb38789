#include "platform/appearance/Color.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {

double clampUnit(double value) {
    // NaN becomes 0, so a bad component never reaches a rasteriser.
    if (!(value > 0)) {
        return 0;
    }
    return std::min(value, 1.0);
}

// The label colour's strength over the background, in both appearances.
constexpr double primaryOpacity = 0.85;

}  // namespace

Color Color::sRGB(double red, double green, double blue, double opacity) {
    Color color;
    color.fixed_ = RGBA{red, green, blue, opacity};
    return color;
}

Color Color::dynamic(Provider provider) {
    Color color;
    color.provider_ = std::make_shared<const Provider>(std::move(provider));
    return color;
}

Color Color::black() {
    return sRGB(0, 0, 0);
}

Color Color::white() {
    return sRGB(1, 1, 1);
}

Color Color::clear() {
    return sRGB(0, 0, 0, 0);
}

Color Color::primary() {
    // One provider for the life of the process, so copies of the default colour compare equal.
    static const Color color = dynamic([](Appearance appearance) {
        double level = appearance == Appearance::dark ? 1.0 : 0.0;
        return RGBA{level, level, level, primaryOpacity};
    });
    return color;
}

Color Color::opacity(double factor) const {
    Color color = *this;
    if (provider_) {
        color.opacityFactor_ = opacityFactor_ * clampUnit(factor);
    } else {
        color.fixed_.alpha = clampUnit(fixed_.alpha) * clampUnit(factor);
    }
    return color;
}

RGBA Color::resolve(Appearance appearance) const {
    RGBA value = provider_ ? (*provider_)(appearance) : fixed_;
    return RGBA{clampUnit(value.red), clampUnit(value.green), clampUnit(value.blue),
                clampUnit(value.alpha) * opacityFactor_};
}

bool Color::operator==(const Color& other) const {
    if (provider_ || other.provider_) {
        return provider_ == other.provider_ && opacityFactor_ == other.opacityFactor_;
    }
    return fixed_ == other.fixed_;
}

}  // namespace ui
