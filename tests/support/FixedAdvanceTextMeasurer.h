#pragma once

#include "platform/ui/text/TextMeasurer.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace testsupport {

// A text measurer with round numbers, for layout tests: every character (code point) advances
// `advance` x the font size, plus the tracking between characters; lines are `lineHeight` x the
// font size tall. Text wraps greedily at spaces, breaking words that do not fit on a line of their
// own; lines beyond the limit are dropped and the last kept one ends in "…" (itself one
// character), shortened until it fits. At width 0 a one-line text is just "…" and other text
// breaks after every character.
//
// Symbols are `symbolScale` x the font size square; names listed in `unknownSymbols` (and the
// empty name) are unknown.
class FixedAdvanceTextMeasurer : public ui::TextMeasurer {
  public:
    double advance = 0.5;
    double lineHeight = 1.2;
    double symbolScale = 1.2;
    std::set<std::string, std::less<>> unknownSymbols;

    ui::TextMetrics measure(const ui::TextRequest& request) const override;
    std::optional<ui::SymbolMetrics> measureSymbol(std::string_view systemName,
                                                   const ui::Font& font) const override;
};

}  // namespace testsupport
