#include "ui/colours.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::ui {

namespace {

double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Rgb colour)
{
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

} // namespace

double contrastRatio(Rgb a, Rgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb readableRed(Rgb background)
{
    // Away from pure red one step at a time, toward white: the first that
    // reads is the nearest.
    const bool light = contrastRatio(background, Rgb{0, 0, 0}) >= contrastRatio(background, white);
    // The window's colours were chosen for a light face: there its red
    // stays pure red. A dark desktop palette is what turns it unreadable.
    if (light)
        return pureRed;
    Rgb best = pureRed;
    for (int step = 0; step <= 255; ++step) {
        const Rgb red{255, step, step};
        if (contrastRatio(red, background) >= readableContrast)
            return red;
        if (contrastRatio(red, background) > contrastRatio(best, background))
            best = red;
    }
    return best;
}

} // namespace varnel::ui
