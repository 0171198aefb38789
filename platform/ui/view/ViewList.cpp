/*
 * Turns one view into the flat list of children its parent lays out, recursing through groups and
 * modifiers while stacks, links and other views stay whole. Order is kept, and a modifier around
 * nothing but empty views adds nothing.
 */
#include "platform/ui/view/ViewNode.h"

#include <utility>

namespace ui {

namespace {

void appendFlattened(const View& view, std::vector<View>& out) {
    std::visit(
        [&](const auto& node) {
            using Node = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<Node, ViewNode::Empty>) {
                // Nothing joins the list.
            } else if constexpr (std::is_same_v<Node, ViewNode::Group>) {
                for (const View& child : node.children) {
                    appendFlattened(child, out);
                }
            } else if constexpr (ViewModifier<Node>) {
                std::vector<View> members;
                appendFlattened(node.content, members);
                // A lone member with the same node means nothing was opened, so the original view
                // is reused; Group({a}).padding(12) fails the pointer test and is rebuilt around
                // a.
                if (members.size() == 1 &&
                    members.front().nodePointer() == node.content.nodePointer()) {
                    out.push_back(view);
                    return;
                }
                // Applied to a list, the modifier applies to each member on its own.
                for (View& member : members) {
                    // The node is const and may be shared, so each member gets its own copy of the
                    // modifier.
                    Node copy = node;
                    copy.content = std::move(member);
                    out.emplace_back(std::make_shared<const ViewNode>(ViewNode{std::move(copy)}));
                }
            } else {
                out.push_back(view);
            }
        },
        view.node().content);
}

}  // namespace

std::vector<View> flattenViews(const View& view) {
    std::vector<View> out;
    appendFlattened(view, out);
    return out;
}

}  // namespace ui
