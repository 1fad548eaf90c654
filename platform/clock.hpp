#pragma once

namespace varnel::platform {

// A local date and time of day; month and day count from 1.
struct LocalDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local date and time; an interface so tests can set any moment.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual LocalDateTime now() const = 0;
};

// The machine's clock in local time.
class SystemClock final : public Clock {
public:
    [[nodiscard]] LocalDateTime now() const override;
};

} // namespace varnel::platform
