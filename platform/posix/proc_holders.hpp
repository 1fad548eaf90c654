#pragma once

#include "platform/file.hpp"
#include "platform/holders.hpp"

#include <span>
#include <vector>

namespace varnel::platform {

// How much a walk through /proc learns of the processes that hold a file;
// each question reads only what it needs.
enum class HolderLook {
    anyone, // whether anybody holds it: the walk ends at the first holder
    who, // which processes hold it: each one's descriptors are read up to the first on the file
    how, // and how: every descriptor of a holder on the file, with its open flags
    howAndMaps, // and whether a process maps it (every process's memory map is read)
};

// Whether this process is looked at too: not at all, or through every
// descriptor but one.
enum class OwnProcess { leftOut, othersCount };

// One file a walk asks about.
struct HolderQuestion {
    FileIdentity file;
    HolderLook look = HolderLook::who;
    OwnProcess self = OwnProcess::leftOut;
    int ownDescriptor = -1; // with OwnProcess::othersCount, the descriptor that does not count
};

// One process that has a file open or mapped, as /proc shows it.
struct ProcHolder {
    ProcessSeen process;
    bool open = false; // through at least one descriptor
    bool writesWithoutAppend = false; // a descriptor open for writing lacks O_APPEND (HolderLook::how on)
    bool flagsUnreadable = false; // a descriptor's open flags could not be read (HolderLook::how on)
    bool maps = false; // the file is mapped into its memory (HolderLook::howAndMaps)
};

// What a walk found for one question.
struct ProcHolders {
    std::vector<ProcHolder> holders; // in /proc's order; with HolderLook::anyone at most one
    // Processes whose descriptors this user may not read (or whose maps,
    // when looked at, it may not read while they hold the file open): any
    // of them may hold or map it.
    int hidden = 0;
};

// One walk through /proc that answers every question, in their order. A
// process's descriptors are read once for all of them, and only as far as
// the questions still open need; the walk ends early only when every
// question is answered.
[[nodiscard]] std::vector<ProcHolders> findProcHolders(std::span<const HolderQuestion> questions);

[[nodiscard]] ProcHolders findProcHolders(const HolderQuestion& question);

} // namespace varnel::platform
