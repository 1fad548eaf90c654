#include "platform/path_lookup.hpp"

#include <algorithm>
#include <array>
#include <windows.h>

namespace varnel::platform {

namespace {

// The lookups work on NUL-terminated buffers of 256 bytes, told 255.
constexpr DWORD bufferLength = 255;
constexpr std::size_t longestName = 254;
using PathBuffer = std::array<char, 256>;

PathBuffer bufferHolding(std::string_view name)
{
    PathBuffer buffer{};
    const std::size_t n = std::min(name.size(), longestName);
    std::copy_n(name.begin(), n, buffer.begin());
    return buffer;
}

} // namespace

// Each lookup gives the length of its form (0 for a missing file or an
// empty name), or the room it needs, NUL included, when the form does not
// fit; Windows keeps the current directory the full form starts from.
std::string PathLookup::probedPath(std::string_view name) const
{
    const PathBuffer longPath = bufferHolding(name);
    PathBuffer shortPath = longPath;
    PathBuffer fullPath{};
    char* filePart = nullptr;
    const DWORD shortLength = GetShortPathNameA(longPath.data(), shortPath.data(), bufferLength);
    const DWORD fullLength = GetFullPathNameA(shortPath.data(), bufferLength, fullPath.data(), &filePart);
    return shortLength >= fullLength ? std::string(shortPath.data()) : std::string(name);
}

} // namespace varnel::platform
