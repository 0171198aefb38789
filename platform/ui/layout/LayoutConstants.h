#pragma once

// Values the platform does not document, decided once here. Each is used by the layout engine
// only through its name.
namespace ui::layout_constants {

// Space between adjacent stack children when a stack gives no spacing, and the minimum length of
// a Spacer without one.
inline constexpr double defaultSpacing = 8;

// What shapes, colours and resizable things answer in an axis offered nothing in particular.
inline constexpr double unspecifiedShapeLength = 10;

// What a GeometryReader answers in an axis offered nothing in particular.
inline constexpr double unspecifiedGeometryReaderLength = 0;

// Space between a Label's symbol and its title.
inline constexpr double labelSpacing = 6;

// The size of text when no font was set anywhere above it (the body style).
inline constexpr double defaultFontSize = 13;

}  // namespace ui::layout_constants
