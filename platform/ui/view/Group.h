#pragma once

#include "platform/ui/view/View.h"

#include <utility>
#include <vector>

namespace ui {

// Several views that join their parent's list of children one by one. A modifier on a group
// applies to each member separately.
class Group : public View {
  public:
    explicit Group(std::vector<View> children);
};

// Nothing at all: no size, no drawing, no spacing in a stack.
class EmptyView : public View {
  public:
    EmptyView() = default;
};

// One view per element of `elements`, in order, joined to the parent's list like a Group.
// `content` is called with each element and returns its view.
template <class Range, class Content>
View ForEach(const Range& elements, Content&& content) {
    std::vector<View> children;
    for (const auto& element : elements) {
        children.push_back(content(element));
    }
    return Group(std::move(children));
}

}  // namespace ui
