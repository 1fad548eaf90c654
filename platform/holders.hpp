#pragma once

#include <string>
#include <vector>

namespace varnel::platform {

// A process another one has found holding a file.
struct ProcessSeen {
    unsigned long id = 0;
    std::string command; // its program's name, as the system gives it
};

// The holders in words for a person, "PID 812 (nginx), PID 813 (nginx)";
// with none seen, "a process that cannot be looked at": the file is held
// (the open said so), only not by anyone this user may see.
[[nodiscard]] std::string holderWords(const std::vector<ProcessSeen>& seen);

} // namespace varnel::platform
