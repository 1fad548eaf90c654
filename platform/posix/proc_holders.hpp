#pragma once

#include "platform/holders.hpp"

#include <sys/stat.h>
#include <vector>

namespace varnel::platform {

// One other process that has a file open or mapped, as /proc shows it.
struct ProcHolder {
    ProcessSeen process;
    bool open = false; // through at least one descriptor
    bool writesWithoutAppend = false; // a descriptor open for writing lacks O_APPEND
    bool flagsUnreadable = false; // a descriptor's open flags could not be read
    bool maps = false; // the file is mapped into its memory
};

// Whether the processes' memory maps are looked at too (slower: every
// process's map is read).
enum class MappingLook { skip, include };

// What a look through /proc found of the file `file` describes.
struct ProcHolders {
    std::vector<ProcHolder> holders; // other processes only, in /proc's order
    // Processes whose descriptors this user may not read (or whose maps,
    // when looked at, it may not read while they hold the file open): any
    // of them may hold or map it.
    int hidden = 0;
};

// Every process other than this one that has the file open (and, when
// asked, mapped).
[[nodiscard]] ProcHolders findProcHolders(const struct stat& file, MappingLook mappings);

} // namespace varnel::platform
