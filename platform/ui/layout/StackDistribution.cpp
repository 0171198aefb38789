#include "platform/ui/layout/StackDistribution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace ui {

namespace {

double effectivePriority(const StackChild& child) {
    return child.isSpacer ? -std::numeric_limits<double>::infinity() : child.priority;
}

double flexibility(const StackChild& child) {
    double range = child.max - child.min;
    return std::isnan(range) ? 0 : range;
}

}  // namespace

std::vector<double> distributeStackSpace(std::span<const StackChild> children, double available,
                                         const StackChildAnswer& answer) {
    std::vector<double> sizes(children.size(), 0);
    if (children.empty()) {
        return sizes;
    }

    // 1. Order the children: by priority, highest first (spacers last of all); within one
    //    priority, the least flexible first, so that rigid children take their share before
    //    flexible ones divide the rest. Among infinitely flexible children the one with the larger
    //    minimum goes first; otherwise declaration order stands.
    std::vector<std::size_t> order(children.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const StackChild& x = children[a];
        const StackChild& y = children[b];
        double px = effectivePriority(x);
        double py = effectivePriority(y);
        if (px != py) {
            return px > py;
        }
        double fx = flexibility(x);
        double fy = flexibility(y);
        if (fx != fy) {
            return fx < fy;
        }
        if (std::isinf(fx) && x.min != y.min) {
            return x.min > y.min;
        }
        return false;
    });

    // 2. Reserve the minimum of every child outside the first priority group: children sized
    //    later must still get at least their minimum.
    double firstPriority = effectivePriority(children[order.front()]);
    for (const StackChild& child : children) {
        if (effectivePriority(child) != firstPriority) {
            available -= child.min;
        }
    }

    // 3. Size each group in turn. When a later group starts, its reserved minimums become
    //    available to it again. Each child is offered an equal share of what is left to its
    //    group, and what it takes is gone.
    std::size_t position = 0;
    while (position < order.size()) {
        double priority = effectivePriority(children[order[position]]);
        std::size_t groupEnd = position;
        while (groupEnd < order.size() &&
               effectivePriority(children[order[groupEnd]]) == priority) {
            ++groupEnd;
        }
        if (priority != firstPriority) {
            for (std::size_t i = position; i < groupEnd; ++i) {
                available += children[order[i]].min;
            }
        }
        for (std::size_t i = position; i < groupEnd; ++i) {
            std::size_t index = order[i];
            const StackChild& child = children[index];
            double share = available / static_cast<double>(groupEnd - i);
            double offer = share > 0 ? share : 0;  // also turns NaN into 0
            double taken =
                answer ? answer(index, offer) : std::max(child.min, std::min(offer, child.max));
            sizes[index] = taken;
            available -= taken;
        }
        position = groupEnd;
    }
    return sizes;
}

}  // namespace ui
