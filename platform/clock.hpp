#pragma once

namespace varnel::platform {

// A date and time of day; month and day count from 1.
struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The date and time as the machine's local time shows it.
using LocalDateTime = DateTime;

// The date and time in UTC, as services that roll their logs over at UTC
// midnight count days.
using UtcDateTime = DateTime;

// The date and time of this moment; an interface so tests can set any moment.
class Clock {
public:
    virtual ~Clock() = default;
    // In local time, with the machine's time zone and daylight saving.
    [[nodiscard]] virtual LocalDateTime now() const = 0;
    // In UTC, whatever the machine's time zone.
    [[nodiscard]] virtual UtcDateTime utcNow() const = 0;
};

// The machine's clock.
class SystemClock final : public Clock {
public:
    [[nodiscard]] LocalDateTime now() const override;
    [[nodiscard]] UtcDateTime utcNow() const override;
};

} // namespace varnel::platform
