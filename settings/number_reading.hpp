#pragma once

#include <cstdint>
#include <string_view>

namespace varnel::settings {

// The whole-number reading of settings text: leading spaces (only 0x20)
// skipped, an optional "-" ("+" gives 0), digits, then a fraction and an
// exponent only after a decimal point; the first other character ends the
// number and the fraction is dropped toward zero. Always base 10. Values
// beyond the 64-bit range saturate at its ends.
[[nodiscard]] std::int64_t wholeNumberReading(std::string_view text);

// The real-number reading used for the number in use: trailing blanks
// removed, leading white space skipped, then the longest prefix of the form
// [+-]digits[.digits][(e|E)[+-]digits]; no such prefix gives 0.
[[nodiscard]] double realNumberReading(std::string_view text);

} // namespace varnel::settings
