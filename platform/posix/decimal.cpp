#include "platform/decimal.hpp"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace varnel::platform {

// The C library's conversion, correctly rounded as std::from_chars is, and
// infinity or 0 beyond the range as it would be read here. std::from_chars
// asks the rounding mode (fegetround), which alone would load libm into
// every start of the program.
double decimalValue(std::string_view number)
{
    // The "C" locale of every category is built in: glibc hands it out
    // without allocating, and it does not fail.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::string text(number);
    return cLocale ? ::strtod_l(text.c_str(), nullptr, cLocale) : std::strtod(text.c_str(), nullptr);
}

} // namespace varnel::platform
