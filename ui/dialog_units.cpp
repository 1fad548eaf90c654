/*
 * Converts between pixels and font-based units with 64-bit products. Positions round to the
 * nearest unit and sizes round up: with a character width of 7, 9 pixels are 36 / 7 units, giving
 * 5 as a position and 6 as a size.
 */
#include "ui/dialog_units.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace varnel::ui {

namespace {

// a × b / c rounded to nearest, halves away from zero, without overflow; a
// result beyond the range of int stops at its end.
int mulDiv(int a, int b, int c)
{
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = c / 2;
    // Integer division drops the fraction, so half the divisor is first added away from zero: 14 /
    // 4 becomes 16 / 4 = 4, and -14 / 4 becomes -4.
    const std::int64_t result = product >= 0 ? (product + half) / c : (product - half) / c;
    return static_cast<int>(std::clamp<std::int64_t>(result, INT_MIN, INT_MAX));
}

int ceilDiv(int a, int b, int c)
{
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Truncation already rounds a negative product up; only a positive one needs c - 1 added.
    return static_cast<int>(product >= 0 ? (product + c - 1) / c : product / c);
}

} // namespace

// Both are at least 1, since the pixel-to-unit conversions divide by them.
DialogUnits::DialogUnits(int averageCharWidth, int charHeight)
    : m_charWidth(std::max(1, averageCharWidth)), m_charHeight(std::max(1, charHeight))
{
}

int DialogUnits::toPixelsX(int units) const { return mulDiv(units, m_charWidth, 4); }
int DialogUnits::toPixelsY(int units) const { return mulDiv(units, m_charHeight, 8); }
int DialogUnits::positionToUnitsX(int pixels) const { return mulDiv(pixels, 4, m_charWidth); }
int DialogUnits::positionToUnitsY(int pixels) const { return mulDiv(pixels, 8, m_charHeight); }
int DialogUnits::sizeToUnitsX(int pixels) const { return ceilDiv(pixels, 4, m_charWidth); }
int DialogUnits::sizeToUnitsY(int pixels) const { return ceilDiv(pixels, 8, m_charHeight); }

int averageCharWidth(int widthOfLetters) { return mulDiv(widthOfLetters, 1, 52); }

} // namespace varnel::ui
