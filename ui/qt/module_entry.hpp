#pragma once

// The two names by which the program finds the Qt window module: the
// program's loader (module_loader.cpp) and the module's entry point
// (module_entry.cpp) meet here.

namespace varnel::ui::qt {

// File name of the window module: beside the program in the build folder,
// in lib/varnel once installed.
inline constexpr const char* moduleFileName = "libvarnel-window.so";

// Name of the module's one exported function: `WindowModule* f()`, giving a
// module object that the caller owns, or nullptr.
inline constexpr const char* moduleEntryName = "varnelCreateWindowModule";

} // namespace varnel::ui::qt
