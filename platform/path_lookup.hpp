#pragma once

#include <cstdint>
#include <string>

namespace varnel::platform {

// The short and full path lookups, with the current directory taken once
// when the object is made (the program never changes it).
class PathLookup {
public:
    PathLookup();

    // The short form of an existing path, written into `shortPath` (room for
    // `bufferLength` bytes, NUL included); names map through hostPath for
    // the lookup. Linux has no short names, so the short form is the path
    // itself. Gives its length; 0 for a missing path; the size needed, NUL
    // included, when the buffer is too small (nothing is then written).
    std::int32_t shortPathName(const char* longPath, char* shortPath, std::int32_t bufferLength) const;

    // The absolute form of `fileName`, worked out without looking at the
    // disk ("." and ".." folded, doubled separators joined), written into
    // `fullPath`. Gives its length; 0 for an empty name; the size needed,
    // NUL included, when the buffer is too small.
    std::int32_t fullPathName(const char* fileName, std::int32_t bufferLength, char* fullPath) const;

private:
    std::string m_currentDirectory;
};

} // namespace varnel::platform
