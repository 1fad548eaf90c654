#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::platform {

// What the short and full path lookups made of a configured name.
struct ProbedPath {
    // The name to open and delete the file under: the short form of the name
    // when it is at least as long as the full form, else the name as given.
    std::string path;
    // The lookups' lengths: the short form's (0 for a missing file) and the
    // full form's of that short form (0 for an empty name). Each has 255
    // bytes of room; a form that does not fit gives the room it needs, NUL
    // included.
    std::int32_t shortPathLength = 0;
    std::int32_t fullPathLength = 0;
};

// The short and full path lookups, with the current directory taken once
// when the object is made (the program never changes it).
class PathLookup {
public:
    PathLookup();

    // The path of `name` (names map through hostPath). Linux has no short
    // names: the short form of an existing path is the path itself, and the
    // full form is worked out without looking at the disk ("." and ".."
    // folded, doubled separators joined), so the path is always the name.
    [[nodiscard]] ProbedPath probedPath(std::string_view name) const;

private:
    std::string m_currentDirectory;
};

} // namespace varnel::platform
