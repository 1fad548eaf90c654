#pragma once

#include <cstdint>
#include <span>

namespace varnel::ui::qt {

// One size of the program icon: `size` × `size` pixels, row after row, each
// 0xAARRGGBB (not premultiplied).
struct IconPixels {
    int size;
    const std::uint32_t* argb;
};

// Every size of the program icon, smallest first; generated at build time
// from ui/icons/varnel-<size>.png.
std::span<const IconPixels> programIconPixels();

} // namespace varnel::ui::qt
