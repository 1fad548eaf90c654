#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

// A process another one has found holding a file.
struct ProcessSeen {
    unsigned long id = 0;
    std::string command; // its program's name, as the system gives it
};

// The holders in words for a person, "PID 812 (nginx), PID 813 (nginx)";
// with none seen, "a process that cannot be looked at".
[[nodiscard]] std::string holderWords(const std::vector<ProcessSeen>& seen);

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

} // namespace varnel::platform
