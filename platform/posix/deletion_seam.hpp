#pragma once

#include <functional>
#include <string>

namespace varnel::platform {

// The moments of a deletion that a test can step into.
enum class DeletionMoment {
    setAside, // renamed to the set-aside name, not yet looked at again
    unlinked, // unlinked, still open and under the lease
};

// For tests only: `hook` runs inside every deletion at each of its moments,
// with the set-aside name and the descriptor of the file being deleted, so a
// test can swap another file in or open it at exactly that moment. An empty
// hook removes it.
void setDeletionHook(std::function<void(DeletionMoment, const std::string& asideName, int descriptor)> hook);

} // namespace varnel::platform
