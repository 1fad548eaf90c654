#include "pass/dated_pattern.hpp"

#include <chrono>

namespace varnel::pass {

namespace {

void appendDigits(std::string& text, int value, std::size_t width)
{
    std::string digits(width, '0');
    for (std::size_t i = width; i > 0 && value > 0; --i, value /= 10)
        digits[i - 1] = static_cast<char>('0' + value % 10);
    text += digits;
}

// The number of `width` digits at the start of `text`, taken off it.
std::optional<int> takeDigits(std::string_view& text, std::size_t width)
{
    if (text.size() < width)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(width);
    return value;
}

bool isRealDate(const CalendarDate& date)
{
    using namespace std::chrono;
    return year_month_day{
        year{date.year}, month{static_cast<unsigned>(date.month)}, day{static_cast<unsigned>(date.day)}}
        .ok();
}

} // namespace

platform::Result<DatedPattern, platform::Failure> DatedPattern::parse(std::string_view text)
{
    DatedPattern pattern;
    int years = 0;
    int months = 0;
    int days = 0;
    const auto literal = [&](char c) {
        if (pattern.m_pieces.empty() || pattern.m_pieces.back().field != Field::literal)
            pattern.m_pieces.push_back({Field::literal, {}});
        pattern.m_pieces.back().text += c;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' || c == '\\')
            return platform::Failure{"names a folder: the family's files lie in the folder of its configured name"};
        if (c != '%') {
            literal(c);
            continue;
        }
        if (++i == text.size())
            return platform::Failure{"ends with a lone %"};
        switch (text[i]) {
        case '%':
            literal('%');
            break;
        case 'Y':
        case 'y':
            ++years;
            pattern.m_pieces.push_back({text[i] == 'Y' ? Field::fourDigitYear : Field::twoDigitYear, {}});
            break;
        case 'm':
            ++months;
            pattern.m_pieces.push_back({Field::month, {}});
            break;
        case 'd':
            ++days;
            pattern.m_pieces.push_back({Field::day, {}});
            break;
        default:
            return platform::Failure{"has %" + std::string(1, text[i]) + ", which is none of %Y, %y, %m, %d and %%"};
        }
    }
    if (days == 0)
        return platform::Failure{"has no day (%d)"};
    if (months == 0)
        return platform::Failure{"has no month (%m)"};
    if (years == 0)
        return platform::Failure{"has no year (%Y or %y)"};
    if (days > 1 || months > 1 || years > 1)
        return platform::Failure{"has a year, a month or a day more than once"};
    return pattern;
}

std::string DatedPattern::nameTail(CalendarDate date) const
{
    std::string tail;
    for (const Piece& piece : m_pieces) {
        switch (piece.field) {
        case Field::literal:
            tail += piece.text;
            break;
        case Field::fourDigitYear:
            appendDigits(tail, date.year, 4);
            break;
        case Field::twoDigitYear:
            appendDigits(tail, date.year % 100, 2);
            break;
        case Field::month:
            appendDigits(tail, date.month, 2);
            break;
        case Field::day:
            appendDigits(tail, date.day, 2);
            break;
        }
    }
    return tail;
}

std::optional<CalendarDate> DatedPattern::dateOf(std::string_view tail) const
{
    CalendarDate date;
    for (const Piece& piece : m_pieces) {
        std::optional<int> number;
        switch (piece.field) {
        case Field::literal:
            if (!tail.starts_with(piece.text))
                return std::nullopt;
            tail.remove_prefix(piece.text.size());
            continue;
        case Field::fourDigitYear:
            number = takeDigits(tail, 4);
            date.year = number.value_or(0);
            break;
        case Field::twoDigitYear:
            number = takeDigits(tail, 2);
            date.year = 2000 + number.value_or(0);
            break;
        case Field::month:
            number = takeDigits(tail, 2);
            date.month = number.value_or(0);
            break;
        case Field::day:
            number = takeDigits(tail, 2);
            date.day = number.value_or(0);
            break;
        }
        if (!number)
            return std::nullopt;
    }
    if (!tail.empty() || !isRealDate(date))
        return std::nullopt;
    return date;
}

} // namespace varnel::pass
