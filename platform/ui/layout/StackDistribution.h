#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace ui {

// One child of a stack, as the space-sharing arithmetic sees it (lengths along the stack's axis).
struct StackChild {
    double min = 0;         // input: its answer when offered 0
    double max = 0;         // input: its answer when offered infinity
    double priority = 0;    // input: layout priority; higher is sized first
    bool isSpacer = false;  // input: spacers are sized after every other child
};

// A child's answer when offered a length; by default it takes the offer within [min, max].
using StackChildAnswer = std::function<double(std::size_t index, double offer)>;

// Shares `available` (the stack's length minus its spacing) among `children` and returns each
// child's length, in the children's order. The total may exceed `available` when children
// cannot shrink enough, and fall short of it when none can grow. `answer` is asked once per
// child, in the order the children are sized; it defaults to clamping the offer to [min, max].
std::vector<double> distributeStackSpace(std::span<const StackChild> children, double available,
                                         const StackChildAnswer& answer = {});

}  // namespace ui
