/*
 * Turns numbers and text into what fits a fixed number of positions, and typed text back into a
 * number. Reading relies on writing: readNumberPicture parses the digits, then renders the result
 * with numberPicture to learn whether it fits. A change to the grouping therefore also changes
 * which input is accepted.
 */
#include "ui/pictures.hpp"

#include "settings/number_reading.hpp"

#include <algorithm>
#include <limits>

namespace varnel::ui {

std::string numberPicture(std::int64_t value, int width)
{
    // Unsigned magnitude, so the most negative value is printed too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string reversed;
    int digits = 0;
    do {
        // The digits are built from the lowest up, so a comma goes in only when another digit
        // follows: 100000 is built as 000,001, with no comma left in front.
        if (digits > 0 && digits % 3 == 0)
            reversed += ',';
        reversed += static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude > 0);
    if (value < 0)
        reversed += '-';
    if (static_cast<int>(reversed.size()) > width)
        return std::string(static_cast<std::size_t>(width), '#');
    return {reversed.rbegin(), reversed.rend()};
}

std::string textPicture(std::string_view text, int width, platform::CharacterLength length)
{
    // A field is cut in bytes when it is stored, so the text may end inside
    // a character; that piece is not shown.
    const auto count = static_cast<std::size_t>(std::max(width, 0));
    return std::string(text.substr(0, platform::wholeCharacters(text, count, text.size(), length)));
}

std::optional<std::int64_t> readNumberPicture(std::string_view text, int width)
{
    text = settings::withoutOuterSpaces(text);
    if (text.empty())
        return 0;
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    if (text.empty() || text.front() == ',' || text.back() == ',')
        return std::nullopt;
    std::int64_t value = 0;
    // Up to this bound value * 10 + 9 cannot overflow, so the loop must test it before it
    // multiplies.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 9;
    for (const char c : text) {
        if (c == ',')
            continue;
        if (c < '0' || c > '9' || value > limit)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    const std::int64_t result = negative ? -value : value;
    // Positions are counted on the rendered number, not on the typed text: 5,0,0,0 reads as 5000,
    // while -9999999999 needs 14 positions and fails at width 13.
    if (numberPicture(result, width).front() == '#')
        return std::nullopt;
    return result;
}

} // namespace varnel::ui
