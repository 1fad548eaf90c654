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
// `frame`'s place: there, whenever any part of it lies on a screen (partly
// off an edge, or across two screens); only a frame that no screen shows at
// all is moved the shortest way wholly into the nearest screen, with its
// top-left corner on that screen when the frame is the larger. A place saved
// on a display that is no longer there, or beyond any coordinate a display
// has, so brings the window back where it can be seen. No screens: the place
// is kept.
[[nodiscard]] ScreenArea keepOnScreen(ScreenArea frame, const std::vector<ScreenArea>& screens);

} // namespace varnel::ui
