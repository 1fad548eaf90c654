#include "platform/decimal.hpp"
#include "platform/decimal_digits.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace varnel::platform {

namespace {

// For a number out of the double range: whether it is too large (rather than
// too small), judged by the decimal position of its first significant digit.
bool overflows(std::string_view number)
{
    long magnitude = 0;
    std::size_t pos = 0;
    const std::string_view whole = digitsAt(number, pos);
    const auto firstSignificant = whole.find_first_not_of('0');
    if (firstSignificant != std::string_view::npos) {
        magnitude = static_cast<long>(whole.size() - firstSignificant);
    } else if (pos < number.size() && number[pos] == '.') {
        ++pos;
        const std::string_view fraction = digitsAt(number, pos);
        magnitude = -static_cast<long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
    }
    if (pos < number.size() && number[pos] == '.') {
        ++pos;
        digitsAt(number, pos);
    }
    if (pos < number.size() && (number[pos] == 'e' || number[pos] == 'E')) {
        ++pos;
        const char sign = pos < number.size() ? number[pos] : '\0';
        const bool negativeExponent = sign == '-';
        if (sign == '+' || sign == '-')
            ++pos;
        const long exponent = exponentValue(digitsAt(number, pos));
        magnitude += negativeExponent ? -exponent : exponent;
    }
    return magnitude > 0;
}

} // namespace

// std::from_chars leaves the value alone when it is out of range.
double decimalValue(std::string_view number)
{
    double value = 0.0;
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range)
        value = overflows(number) ? std::numeric_limits<double>::infinity() : 0.0;
    return value;
}

} // namespace varnel::platform
