#pragma once

#include <vector>

namespace varnel::ui {

// A rectangle on the screens, in pixels.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a window's frame of `frame`'s size goes when it is to stand at
// `frame`'s place: there, when it lies within the screens' bounding
// rectangle and on at least one screen (a frame across two screens stays);
// otherwise moved the shortest way into the screen it overlaps most, or the
// nearest one, with its top-left corner on that screen when the frame is the
// larger. A place saved on a display that is no longer there, or beyond any
// coordinate a display has, so brings the window back where it can be seen.
// No screens: the place is kept.
[[nodiscard]] ScreenArea keepOnScreen(ScreenArea frame, const std::vector<ScreenArea>& screens);

} // namespace varnel::ui
