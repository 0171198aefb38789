/*
 * Reads the time from a source held in one process-wide atomic pointer, or from the system clock
 * while it is null.
 */
#include "platform/foundation/Date.h"

#include <chrono>

namespace foundation {
namespace {

std::atomic<ClockSource*> installedSource{nullptr};

}  // namespace

Date Date::now() {
    // Pairs with the exchange in install, making the source's earlier setup visible here.
    if (ClockSource* source = installedSource.load(std::memory_order_acquire)) {
        return source->now();
    }
    using namespace std::chrono;
    auto sinceEpoch = system_clock::now().time_since_epoch();
    return Date{duration<double>(sinceEpoch).count()};
}

ClockSource* ClockSource::install(ClockSource* source) {
    return installedSource.exchange(source, std::memory_order_acq_rel);
}

}  // namespace foundation
