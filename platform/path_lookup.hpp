#pragma once

#include <functional>
#include <map>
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
    // One object serves one run: what it learns of the folders on the way
    // (their short forms) it keeps, so a run looks each folder up once.
    [[nodiscard]] std::string probedPath(std::string_view name) const;

private:
    // A folder's path as named, and its short form (Windows).
    mutable std::map<std::string, std::string, std::less<>> m_shortFolders;
};

} // namespace varnel::platform
