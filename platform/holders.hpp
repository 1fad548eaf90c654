#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

// A process another one has found holding a file.
struct ProcessSeen {
    unsigned long id = 0;
    std::string command; // its program's name, as the system gives it
    unsigned long parentId = 0; // 0 where the system does not say
};

// The holders in words for a person, "PID 812 (nginx), PID 813 (nginx)";
// a holder whose parent holds the file too most likely inherited its
// descriptor and is named with the parent that opened it, "PID 700 (sh)
// with its child PID 701 (sleep)". With none seen, "a process that cannot
// be looked at".
[[nodiscard]] std::string holderWords(const std::vector<ProcessSeen>& seen);

// `one` of the holders `seen` in words, named by the process that opened the
// file: with the parents (and theirs) that hold it too, "PID 700 (sh) with
// its child PID 701 (sleep)".
[[nodiscard]] std::string openerWords(const std::vector<ProcessSeen>& seen, const ProcessSeen& one);

// What one look at the processes holding a file found.
struct HoldersSeen {
    std::vector<ProcessSeen> processes;
    bool someUnseen = false; // some processes could not be looked at: any of them may hold it
};

// Who holds the file at `name` open (this program too, through a file of
// its own such as the run log), in words for a person, for a file that an
// open found held: "PID 812 (nginx), PID 813 (nginx)"; "a process that
// cannot be looked at" only when no holder is seen and some process could
// not be looked at; otherwise "a program that has let go of it since".
[[nodiscard]] std::string describeHolders(std::string_view name);

// Each system's own look: the processes that have the file at `name` open,
// as far as this user may see them.
[[nodiscard]] HoldersSeen processesHolding(std::string_view name);

// While one lives, the processes are looked at once: the first question
// about who holds a file walks all of them, and every later one is answered
// from that walk, looking again, right then, only at the processes it
// showed with the file open or mapped (a holder that has since closed it
// no longer counts). One per check pass, however many files it meets. A
// system that asks about each file by itself needs no walk.
class HolderLookRun {
public:
    HolderLookRun();
    ~HolderLookRun();
    HolderLookRun(const HolderLookRun&) = delete;
    HolderLookRun& operator=(const HolderLookRun&) = delete;

    // The system's own record of the walk.
    struct Walk;

private:
    std::unique_ptr<Walk> m_walk;
};

} // namespace varnel::platform
