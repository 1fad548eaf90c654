/*
 * Resolves a name against the current folder, and gives the name back unchanged when the call
 * fails or the result does not fit the buffer.
 */
#include "platform/shown_path.hpp"

#include <windows.h>

namespace varnel::platform {

std::string absolutePath(std::string_view name)
{
    const std::string given(name);
    char full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameA(given.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        return given;
    return std::string(full, length);
}

} // namespace varnel::platform
