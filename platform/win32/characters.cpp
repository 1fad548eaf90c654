#include "platform/characters.hpp"

#include <windows.h>

namespace varnel::platform {

std::size_t characterLength(std::string_view text)
{
    // The program's texts are in the ANSI code page, which may be UTF-8.
    if (GetACP() == CP_UTF8)
        return utf8CharacterLength(text);
    return IsDBCSLeadByte(static_cast<BYTE>(text.front())) ? 2 : 1;
}

} // namespace varnel::platform
