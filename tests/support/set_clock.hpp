#pragma once

#include "platform/clock.hpp"

namespace varnel::test {

// A clock that shows whatever moment the test sets.
class SetClock final : public platform::Clock {
public:
    SetClock() = default;
    explicit SetClock(platform::LocalDateTime moment) : moment(moment) { }
    platform::LocalDateTime now() const override { return moment; }

    platform::LocalDateTime moment{2004, 3, 1, 12, 0, 0};
};

} // namespace varnel::test
