#include "platform/holders.hpp"

namespace varnel::platform {

std::string holderWords(const std::vector<ProcessSeen>& seen)
{
    if (seen.empty())
        return "a process that cannot be looked at";
    std::string words;
    for (const ProcessSeen& process : seen) {
        if (!words.empty())
            words += ", ";
        words += "PID " + std::to_string(process.id);
        if (!process.command.empty())
            words += " (" + process.command + ")";
    }
    return words;
}

std::string describeHolders(std::string_view name)
{
    const HoldersSeen seen = processesHolding(name);
    if (seen.processes.empty() && !seen.someUnseen)
        return "a program that has let go of it since";
    return holderWords(seen.processes);
}

} // namespace varnel::platform
