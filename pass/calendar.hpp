#pragma once

#include "platform/clock.hpp"

#include <compare>
#include <string>

namespace varnel::pass {

// A calendar date; month and day count from 1.
struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
    // Earlier dates order first.
    friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

// Which clock's day counts: the machine's local one, or UTC's, at whose
// midnight some services start their next daily log whatever the zone.
enum class DayCount { local, utc };

// Today's date by `clock`, counted as `count` says.
[[nodiscard]] CalendarDate today(const platform::Clock& clock, DayCount count);

// The date `days` calendar days before `date`, across month, year and leap
// day boundaries (1 March 2004 less one day is 29 February 2004).
[[nodiscard]] CalendarDate daysBefore(CalendarDate date, int days);

// Eight digits: four of the year, two of the month, two of the day.
[[nodiscard]] std::string eightDigitDate(CalendarDate date);

} // namespace varnel::pass
