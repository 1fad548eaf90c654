#pragma once

#include "platform/file.hpp"
#include "platform/result.hpp"

namespace varnel::platform {

// Whether any other process has the file behind `descriptor` open, in any
// mode. Tested with a write lease taken and dropped at once; where a lease is
// refused (not the owner, a file system without leases) by looking through
// /proc for the same file. heldByOtherProcess when it is held.
[[nodiscard]] Status testNobodyElseHasOpen(int descriptor, FileIdentity identity);

// The /proc fall-back alone: whether a process other than this one, or this
// process through a descriptor other than `ownDescriptor`, has `identity`
// open. Descriptors it may not look at count as not holding the file.
[[nodiscard]] bool otherDescriptorHolds(FileIdentity identity, int ownDescriptor);

} // namespace varnel::platform
