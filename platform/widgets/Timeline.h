#pragma once

#include "platform/foundation/Date.h"
#include "platform/widgets/WidgetFamily.h"

#include <concepts>
#include <functional>
#include <vector>

namespace widgetkit {

// An entry of a timeline: any value with the date at which it is to be shown.
template <typename E>
concept TimelineEntry = std::copyable<E> && requires(const E& entry) {
    { entry.date } -> std::convertible_to<foundation::Date>;
};

// When the system asks the provider for its next timeline.
class TimelineReloadPolicy {
  public:
    enum class Kind { atEnd, after, never };

    static TimelineReloadPolicy atEnd() { return {Kind::atEnd, {}}; }
    static TimelineReloadPolicy never() { return {Kind::never, {}}; }
    static TimelineReloadPolicy after(foundation::Date date) { return {Kind::after, date}; }

    Kind kind() const { return kind_; }
    // Meaningful for `after` only.
    foundation::Date date() const { return date_; }

    bool operator==(const TimelineReloadPolicy&) const = default;

  private:
    TimelineReloadPolicy(Kind kind, foundation::Date date) : kind_(kind), date_(date) {}

    Kind kind_;
    foundation::Date date_;
};

template <TimelineEntry E>
struct Timeline {
    std::vector<E> entries;
    TimelineReloadPolicy policy = TimelineReloadPolicy::atEnd();
};

// What the system tells a provider about the request.
struct TimelineProviderContext {
    WidgetFamily family = WidgetFamily::systemMedium;
    bool isPreview = false;  // true when the entry is for the widget gallery
};

// Supplies the entries of one widget kind. The system calls it on threads of its choosing,
// possibly several at once. Each completion handler must be called exactly once.
template <TimelineEntry E>
class TimelineProvider {
  public:
    using Entry = E;
    using Context = TimelineProviderContext;

    virtual ~TimelineProvider() = default;

    virtual E placeholder(const Context& context) const = 0;
    virtual void getSnapshot(const Context& context, std::function<void(E)> completion) const = 0;
    virtual void getTimeline(const Context& context,
                             std::function<void(Timeline<E>)> completion) const = 0;
};

}  // namespace widgetkit
