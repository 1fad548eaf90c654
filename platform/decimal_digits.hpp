#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

// Scanning the digits of a decimal number written as text: shared by the
// settings' number readings and the conversions that need to know a
// number's magnitude.
namespace varnel::platform {

[[nodiscard]] inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits starting at `pos`, which is moved past it (a caller may
// only skip them).
inline std::string_view digitsAt(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

// A decimal exponent, saturated far beyond any meaningful shift.
[[nodiscard]] inline long exponentValue(std::string_view digits)
{
    long value = 0;
    for (const char c : digits)
        value = std::min(value * 10 + (c - '0'), 1'000'000L);
    return value;
}

} // namespace varnel::platform
