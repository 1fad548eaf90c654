#pragma once

#include <optional>
#include <string>

namespace varnel::platform {

// A junction or symbolic link that the program does not follow.
struct RefusedLink {
    std::string path;
    std::string owner; // in words: "account DOMAIN\name", or its SID
};

// The first junction or symbolic link on the way to `name` (a folder on
// its way or the name itself) whose owner is neither the account the
// program runs as, SYSTEM nor the Administrators group; nullopt when there
// is none. Whoever may make a link in a log folder could otherwise make an
// administrator's run delete or write a file in any other folder.
[[nodiscard]] std::optional<RefusedLink> untrustedLinkOnTheWay(const std::string& name);

} // namespace varnel::platform
