#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// The short and full path lookups, which choose the name a configured file
// is opened and deleted under.
class PathLookup {
public:
    // The short form of `name` when it is at least as long as the full form
    // of that short form, else `name` as given: so an existing file named by
    // an absolute long path is probed under its short (8.3) form, and a
    // relative or missing name as given. Linux has no short names: there the
    // probed path is always the name itself (names map through hostPath when
    // they are opened).
    [[nodiscard]] std::string probedPath(std::string_view name) const;
};

} // namespace varnel::platform
