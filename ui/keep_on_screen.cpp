#include "ui/keep_on_screen.hpp"

#include <algorithm>
#include <cstdint>

namespace varnel::ui {

namespace {

// Edges in 64 bits: a place read from the settings may lie near the end of
// the 32-bit range, and its right edge beyond it.
struct Edges {
    std::int64_t left, top, right, bottom;
};

Edges edgesOf(const ScreenArea& area)
{
    return {area.x, area.y, std::int64_t(area.x) + area.width, std::int64_t(area.y) + area.height};
}

std::int64_t overlap(const Edges& a, const Edges& b)
{
    const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// The gap between two rectangles, as a squared distance (0 when they touch).
double gap(const Edges& a, const Edges& b)
{
    const double dx = double(std::max<std::int64_t>({0, b.left - a.right, a.left - b.right}));
    const double dy = double(std::max<std::int64_t>({0, b.top - a.bottom, a.top - b.bottom}));
    return dx * dx + dy * dy;
}

// The start of a span of `length` moved into [low, high), or low when it is
// longer than that.
std::int64_t fitSpan(std::int64_t start, std::int64_t length, std::int64_t low, std::int64_t high)
{
    return std::max(low, std::min(start, high - length));
}

} // namespace

ScreenArea keepOnScreen(ScreenArea frame, const std::vector<ScreenArea>& screens)
{
    if (screens.empty())
        return frame;
    const Edges f = edgesOf(frame);
    const ScreenArea* nearest = &screens.front();
    double nearestGap = -1;
    for (const ScreenArea& screen : screens) {
        const Edges s = edgesOf(screen);
        // Any part on a screen: the place is kept, as the user left it.
        if (overlap(f, s) > 0)
            return frame;
        const double distance = gap(f, s);
        if (nearestGap < 0 || distance < nearestGap) {
            nearest = &screen;
            nearestGap = distance;
        }
    }
    const Edges s = edgesOf(*nearest);
    frame.x = static_cast<int>(fitSpan(f.left, frame.width, s.left, s.right));
    frame.y = static_cast<int>(fitSpan(f.top, frame.height, s.top, s.bottom));
    return frame;
}

} // namespace varnel::ui
