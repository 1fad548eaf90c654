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

// Windows keeps the current directory itself; the lookups use it.
PathLookup::PathLookup() = default;

// An existing file named by an absolute path is thus probed under its short
// (8.3) form, whose full form is no longer; a relative or missing name is
// probed as given.
ProbedPath PathLookup::probedPath(std::string_view name) const
{
    const PathBuffer longPath = bufferHolding(name);
    PathBuffer shortPath = longPath;
    PathBuffer fullPath{};
    char* filePart = nullptr;
    ProbedPath probed;
    probed.shortPathLength
        = static_cast<std::int32_t>(GetShortPathNameA(longPath.data(), shortPath.data(), bufferLength));
    probed.fullPathLength
        = static_cast<std::int32_t>(GetFullPathNameA(shortPath.data(), bufferLength, fullPath.data(), &filePart));
    if (probed.shortPathLength >= probed.fullPathLength)
        probed.path = shortPath.data();
    else
        probed.path = std::string(name);
    return probed;
}

} // namespace varnel::platform
