#pragma once

#include <string>
#include <utility>
#include <windows.h>

namespace varnel::platform {

// A name in the ANSI code page in capitals, as CharUpperBuffA makes it, but
// from KERNEL32: a run that never opens a window loads no window library.
// The names are in the system's ANSI code page, which is the system locale's
// (the user's locale may have another); without linguistic casing the rules
// are the file system's, so "i" is "I" in every language.
inline void upperCaseInPlace(std::string& text)
{
    if (text.empty())
        return;
    const int length = static_cast<int>(text.size());
    const int needed = LCMapStringA(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, text.data(), length, nullptr, 0);
    if (needed <= 0)
        return;
    std::string upper(static_cast<std::size_t>(needed), '\0');
    if (LCMapStringA(LOCALE_SYSTEM_DEFAULT, LCMAP_UPPERCASE, text.data(), length, upper.data(), needed) == needed)
        text = std::move(upper);
}

} // namespace varnel::platform
