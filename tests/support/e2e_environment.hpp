#pragma once

#include <string>
#include <vector>

namespace varnel::test {

// Environment for end-to-end runs that must not reach any display: the
// window module then reports that no window can be opened.
inline const std::vector<std::string> noDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

inline constexpr const char* noWindowLine = "Varnel: cannot open the main window: ";

} // namespace varnel::test
