#pragma once

#include "platform/clock.hpp"

namespace varnel::test {

// A clock that shows whatever moment the test sets: in local time and in
// UTC, which are the same moment unless the test sets them apart.
class SetClock final : public platform::Clock {
public:
    SetClock() = default;
    explicit SetClock(platform::LocalDateTime moment) : moment(moment), utcMoment(moment) { }
    SetClock(platform::LocalDateTime moment, platform::UtcDateTime utcMoment) : moment(moment), utcMoment(utcMoment) { }
    platform::LocalDateTime now() const override { return moment; }
    platform::UtcDateTime utcNow() const override { return utcMoment; }

    platform::LocalDateTime moment{2004, 3, 1, 12, 0, 0};
    platform::UtcDateTime utcMoment{2004, 3, 1, 12, 0, 0};
};

} // namespace varnel::test
