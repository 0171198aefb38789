#include "platform/ui/layout/StackDistribution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace ui {

namespace {

// NaN inputs count as 0, so that the ordering below stays a strict weak order.
double effectivePriority(const StackChild& child) {
    if (child.isSpacer) {
        return -std::numeric_limits<double>::infinity();
    }
    return std::isnan(child.priority) ? 0 : child.priority;
}

double minimum(const StackChild& child) {
    return std::isnan(child.min) ? 0 : child.min;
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

    // The numbers follow a stack's sizing steps; steps 1 (subtracting the spacing), 6 and 7
    // (placing) belong to the stack itself.
    //
    // 2. Group the children by priority, highest first; spacers come after every other child.
    // 3. Within a group, the least flexible child (max - min) goes first, so that rigid children
    //    take their share before flexible ones divide the rest. Among infinitely flexible children
    //    the one with the larger minimum goes first; otherwise declaration order stands.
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
        if (std::isinf(fx) && minimum(x) != minimum(y)) {
            return minimum(x) > minimum(y);
        }
        return false;
    });

    // 4. Before the first group, reserve the minimum of every child in the later groups: they
    //    must still get at least their minimum.
    double firstPriority = effectivePriority(children[order.front()]);
    for (const StackChild& child : children) {
        if (effectivePriority(child) != firstPriority) {
            available -= minimum(child);
        }
    }

    // 5. Size the groups in turn; when a later group starts, its reserved minimums become
    //    available to it again. In order, each child is offered an equal share of what is left to
    //    its group (never less than 0), and what it takes is gone.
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
                available += minimum(children[order[i]]);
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
