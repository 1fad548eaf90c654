#pragma once

#include <cstdint>

namespace varnel::platform {

// The short form of an existing path, written into `shortPath` (room for
// `bufferLength` bytes, NUL included); names map through hostPath for the
// lookup. Linux has no short names, so the short form is the path itself.
// Gives its length; 0 for a missing path; the size needed, NUL included,
// when the buffer is too small (nothing is then written).
std::int32_t shortPathName(const char* longPath, char* shortPath, std::int32_t bufferLength);

// The absolute form of `fileName`, worked out without looking at the disk
// ("." and ".." folded, doubled separators joined), written into `fullPath`.
// Gives its length; 0 for an empty name; the size needed, NUL included,
// when the buffer is too small.
std::int32_t fullPathName(const char* fileName, std::int32_t bufferLength, char* fullPath);

} // namespace varnel::platform
