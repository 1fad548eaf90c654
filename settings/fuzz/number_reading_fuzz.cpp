// Random settings text through both number readings: no crash or undefined
// behaviour, and the readings keep the properties their rules promise.
#include "settings/number_reading.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

using varnel::settings::realNumberReading;
using varnel::settings::wholeNumberReading;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool startsWithDigit(std::string_view text) { return !text.empty() && text.front() >= '0' && text.front() <= '9'; }

void checkWhole(const std::string& text)
{
    const std::int64_t value = wholeNumberReading(text);
    require(wholeNumberReading(text) == value);
    require(wholeNumberReading(" " + text) == value); // leading spaces are skipped
    require(wholeNumberReading(text + "x") == value); // a character no number has ends it
    if (text.find('-') == std::string::npos)
        require(value >= 0);
    if (startsWithDigit(text) && value < std::numeric_limits<std::int64_t>::max())
        require(wholeNumberReading("-" + text) == -value);
}

void checkReal(const std::string& text)
{
    const double value = realNumberReading(text);
    require(value == value); // never NaN
    require(realNumberReading(text) == value);
    require(realNumberReading(" \t\n" + text) == value); // any leading white space is skipped
    require(realNumberReading(text + "x") == value);
    if (startsWithDigit(text)) {
        require(realNumberReading("-" + text) == -value);
        require(realNumberReading("+" + text) == value);
    }
}

// Plain digits read the same both ways while a double holds them exactly.
void checkAgreement(const std::string& text)
{
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos)
        return;
    require(static_cast<double>(wholeNumberReading(text)) == realNumberReading(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkWhole(text);
    checkReal(text);
    checkAgreement(text);
    return 0;
}
