#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varnel::settings {

// The whole-number reading of settings text: leading spaces (only 0x20)
// skipped, an optional "-" ("+" gives 0), digits, then a fraction and an
// exponent only after a decimal point; the first other character ends the
// number and the fraction is dropped toward zero. Always base 10. Values
// beyond the 64-bit range saturate at its ends.
[[nodiscard]] std::int64_t wholeNumberReading(std::string_view text);

// The value of `text` when the whole-number reading reads it as it is
// written: blanks around it, an optional "-" and digits, nothing else, and
// within the 64-bit range; an empty text reads as 0. Nullopt for a text the
// reading would take otherwise than a person does: "10M" and "16k" read as
// 10 and 16, "16,384" as 16, "1.5" as 1, a "+" as 0, 20 nines saturate.
[[nodiscard]] std::optional<std::int64_t> wholeNumberAsWritten(std::string_view text);

// `text` without the spaces at either end, as a number is read and typed.
[[nodiscard]] std::string_view withoutOuterSpaces(std::string_view text);

// The real-number reading used for the number in use: trailing blanks
// removed, leading white space skipped, then the longest prefix of the form
// [+-]digits[.digits][(e|E)[+-]digits]; no such prefix gives 0.
[[nodiscard]] double realNumberReading(std::string_view text);

} // namespace varnel::settings
