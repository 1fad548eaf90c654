#include "ui/field_numbers.hpp"

#include <algorithm>

namespace varnel::ui {

int tabStopFor(int fieldNumber)
{
    const auto it = std::find_if(tabStops.begin(), tabStops.end(), [&](int stop) { return stop >= fieldNumber; });
    return it == tabStops.end() ? tabStops.front() : *it;
}

int tabStopAfter(int fieldNumber, TabDirection direction)
{
    if (direction == TabDirection::forward)
        return tabStopFor(fieldNumber + 1);
    const auto it = std::find_if(tabStops.rbegin(), tabStops.rend(), [&](int stop) { return stop < fieldNumber; });
    return it == tabStops.rend() ? tabStops.back() : *it;
}

RowFields rowFields(int n)
{
    // Row 15 begins with its size-limit string, and field 25 (an empty
    // label) sits between rows 3 and 4.
    if (n == 15)
        return {82, 83, 84, 81, 85};
    const int base = n <= 3 ? 10 + 5 * (n - 1) : 26 + 5 * (n - 4);
    return {base, base + 1, base + 2, base + 3, base + 4};
}

} // namespace varnel::ui
