#pragma once

#include <string>
#include <utility>
#include <windows.h>

namespace varnel::platform {

// Upper case by the system's rules for the user's locale, as CharUpperBuffA
// gives it, but from KERNEL32: a run that never opens a window loads no
// window library.
inline void upperCaseInPlace(std::string& text)
{
    if (text.empty())
        return;
    std::string upper(text.size(), '\0');
    const int length = static_cast<int>(text.size());
    if (LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, text.data(), length, upper.data(), length) == length)
        text = std::move(upper);
}

} // namespace varnel::platform
