#pragma once

#include "platform/file.hpp"
#include "platform/result.hpp"

namespace varnel::platform {

// Makes sure that a break of a lease on `descriptor` cannot end the program:
// a break is signalled to the holder, by default with SIGIO, whose default
// action ends the process. Call before each lease is taken.
void quietLeaseBreaks(int descriptor);

// Whether any other process has the file behind `descriptor` open, in any
// mode. Tested with a write lease taken and dropped at once; where a lease is
// refused (not the owner, a file system without leases) by looking through
// /proc for the same file. heldByOtherProcess when it is held,
// holdersUnknown when nobody can tell.
[[nodiscard]] Status testNobodyElseHasOpen(int descriptor, FileIdentity identity);

// Whether a write lease on `descriptor` could be taken and is now held, for
// the moment of a deletion: while it is held, another process's open of the
// file waits and shows as a lease break. heldByOtherProcess when another
// process has it open; false when a lease is refused (then only the /proc
// fall-back can tell). Dropped with dropLease (or by closing).
[[nodiscard]] Result<bool> takeWriteLease(int descriptor);

// Whether another process began to open the file since the lease was taken.
[[nodiscard]] bool leaseBroken(int descriptor);

void dropLease(int descriptor);

// The /proc fall-back alone: whether a process other than this one, or this
// process through a descriptor other than `ownDescriptor`, has `identity`
// open: heldByOtherProcess when one is found, holdersUnknown when none is
// but some process's descriptors may not be looked at (doubt never
// deletes).
[[nodiscard]] Status testOtherDescriptors(FileIdentity identity, int ownDescriptor);

} // namespace varnel::platform
