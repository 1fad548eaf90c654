/*
 * Reads numbers out of settings text in two ways that differ in grammar. The whole-number reading
 * collects digits and a decimal position, then builds the integer without passing through a
 * double, so 64-bit values stay exact. The real-number reading only measures the longest numeric
 * prefix and leaves the conversion to platform::decimalValue. wholeNumberAsWritten builds on the
 * first and compares its result with the text, to turn down what was read otherwise than written.
 */
#include "settings/number_reading.hpp"

#include "platform/decimal.hpp"
#include "platform/decimal_digits.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace varnel::settings {

using platform::digitsAt;
using platform::exponentValue;

namespace {

// The integer part of 0.D × 10^pointPos, where D are significant digits,
// saturated to the 64-bit range. Exact, so "9223372036854775807" stays whole;
// 64-bit unsigned arithmetic suffices (no 128-bit type on 32-bit targets),
// as each step is checked before it could pass the limit.
std::int64_t integerPart(const std::string& digits, long pointPos, bool negative)
{
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    // The negative range reaches one further than the positive, so its magnitude limit is 2^63.
    const std::uint64_t limit = negative ? largest + 1 : largest;
    std::uint64_t value = 0;
    // Places past the last digit count as zeros: "1.5e3" has digits 15 and pointPos 4, giving
    // 1500. The first digit must not be 0, as the caller sees to; value then grows at each step,
    // and a huge pointPos ends in saturation by the twentieth digit at the latest.
    for (long i = 0; i < pointPos; ++i) {
        const int digit = i < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(i)] - '0' : 0;
        const auto next = static_cast<std::uint64_t>(digit);
        // With value 922337203685477580 and the positive limit, a next digit of 7 just fits, while
        // 8 lowers the quotient to 922337203685477579 and saturates.
        if (value > (limit - next) / 10)
            return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        value = value * 10 + next;
    }
    // 2^63 has no positive int64_t form, so it cannot be cast and negated like the rest.
    if (negative)
        return value == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

} // namespace

std::int64_t wholeNumberReading(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    const std::string_view whole = digitsAt(text, pos);
    std::string_view fraction;
    long exponent = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        fraction = digitsAt(text, pos);
        if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
            ++pos;
            const bool negativeExponent = pos < text.size() && text[pos] == '-';
            if (negativeExponent)
                ++pos;
            exponent = exponentValue(digitsAt(text, pos));
            if (negativeExponent)
                exponent = -exponent;
        }
    }
    std::string digits(whole);
    digits += fraction;
    // Leading zeros shift nothing but would count against the saturation test.
    long pointPos = static_cast<long>(whole.size()) + exponent;
    std::size_t zeros = 0;
    while (zeros < digits.size() && digits[zeros] == '0')
        ++zeros;
    digits.erase(0, zeros);
    // Each dropped zero moves the point left: "0.05e2" starts as 005 with pointPos 3 and becomes 5
    // with pointPos 1, which reads as 5.
    pointPos -= static_cast<long>(zeros);
    if (digits.empty() || pointPos <= 0)
        return 0;
    return integerPart(digits, pointPos, negative);
}

std::string_view withoutOuterSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> wholeNumberAsWritten(std::string_view text)
{
    text = withoutOuterSpaces(text);
    if (text.empty())
        return 0;
    std::string_view digits = text;
    if (digits.front() == '-')
        digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::int64_t value = wholeNumberReading(text);
    // A value the reading saturated is not the one written.
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    // to_string gives no leading zeros and no "-0", so the text is brought to that spelling first:
    // "-007" becomes "-7". Twenty nines saturate, and the differing digits then give them away.
    std::string written(digits);
    if (text.front() == '-' && written != "0")
        written.insert(0, 1, '-');
    if (std::to_string(value) != written)
        return std::nullopt;
    return value;
}

double realNumberReading(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t start = pos;
    const std::size_t wholeDigits = digitsAt(text, pos).size();
    std::size_t fractionDigits = 0;
    if (pos < text.size() && text[pos] == '.') {
        std::size_t after = pos + 1;
        fractionDigits = digitsAt(text, after).size();
        if (wholeDigits + fractionDigits > 0)
            pos = after;
    }
    if (wholeDigits + fractionDigits == 0)
        return 0.0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        // Looks ahead on a copy, so "4e" or "4e+" leaves pos before the e and reads as 4.
        std::size_t after = pos + 1;
        if (after < text.size() && (text[after] == '+' || text[after] == '-'))
            ++after;
        if (!digitsAt(text, after).empty())
            pos = after;
    }
    const double value = platform::decimalValue(text.substr(start, pos - start));
    return negative ? -value : value;
}

} // namespace varnel::settings
