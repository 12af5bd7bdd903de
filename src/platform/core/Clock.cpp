/*
 * Keeps the process's clock in a function-local static, built on first use; a reference from
 * instance() holds only until setInstance replaces that clock.
 */
#include "Clock.h"

namespace core {

namespace {
std::shared_ptr<const Clock>& current() {
    static std::shared_ptr<const Clock> clock = std::make_shared<Clock>();
    return clock;
}
}  // namespace

const Clock& Clock::instance() {
    return *current();
}

void Clock::setInstance(std::shared_ptr<const Clock> clock) {
    current() = clock ? std::move(clock) : std::make_shared<Clock>();
}

}  // namespace core
