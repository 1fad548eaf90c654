#pragma once

#include "platform/file.hpp"
#include "platform/posix/owned_fd.hpp"
#include "platform/result.hpp"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace varnel::platform {

// What a walk does with the last name of a path.
enum class LastName {
    keep, // left as it is in its folder, a link too: what is deleted, set aside or trimmed
    follow, // followed through the links the walk follows: what is measured or written
};

// A symbolic link a walk would not follow.
struct RefusedLink {
    std::string path; // as walked, for a person
    uid_t owner = 0;
};

// Where a walk along a path ended: the folder that holds the last name,
// opened as it was walked, and that name in it (missing, possibly). Whatever
// is then done to the name is done relative to `folder`, so the folders
// checked are the folders acted on.
struct WalkedPath {
    OwnedFd folder;
    std::string name;
    std::string shown; // the folder and name as walked, for messages
    bool throughLink = false; // the last name was a link, followed
};

// Walks `path` (a host path) one component at a time from the root or the
// current folder, never letting the system follow a link by itself. A
// symbolic link is followed only where `links` allows it: with
// Links::followTrusted only when it belongs to root or to the program's own
// user; any other gives untrustedLink, the link in `refused` when given.
[[nodiscard]] Result<WalkedPath> walkPath(
    const std::string& path, Links links, LastName last, RefusedLink* refused = nullptr);

// Whether `status` (of a link) belongs to root or to the program's own user.
[[nodiscard]] bool ownedByTrustedUser(const struct stat& status);

} // namespace varnel::platform
