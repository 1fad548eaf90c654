/*
 * Turns a clock's reading into a plain date, steps dates back by whole days and writes them as
 * fixed-width digits, with no shared state.
 */
#include "pass/calendar.hpp"

#include <chrono>

namespace varnel::pass {

CalendarDate today(const platform::Clock& clock, DayCount count)
{
    const platform::DateTime now = count == DayCount::utc ? clock.utcNow() : clock.now();
    return {now.year, now.month, now.day};
}

CalendarDate daysBefore(CalendarDate date, int days)
{
    using namespace std::chrono;
    // Subtracts on a serial day count, so no month lengths are needed; the month must be 1 to 12.
    const sys_days moment
        = sys_days{year{date.year} / month{static_cast<unsigned>(date.month)} / day{static_cast<unsigned>(date.day)}}
        - std::chrono::days{days};
    const year_month_day result{moment};
    return {static_cast<int>(result.year()), static_cast<int>(static_cast<unsigned>(result.month())),
        static_cast<int>(static_cast<unsigned>(result.day()))};
}

std::string eightDigitDate(CalendarDate date)
{
    std::string text(8, '0');
    int value = date.year * 10000 + date.month * 100 + date.day;
    // Fills from the right, so leading zeros stay: 3 May 987 is 9870503 and gives "09870503".
    for (int i = 7; i >= 0 && value > 0; --i, value /= 10)
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    return text;
}

} // namespace varnel::pass
