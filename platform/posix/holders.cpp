#include "platform/holders.hpp"

#include "platform/path.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/proc_holders.hpp"

#include <sys/stat.h>

namespace varnel::platform {

HoldersSeen processesHolding(std::string_view name)
{
    struct stat file { };
    if (stat(hostPath(name).c_str(), &file) != 0)
        return {};
    // This process counts too: a configured name may be its own run log.
    ProcHolders found = findProcHolders(HolderQuestion{identityOf(file), HolderLook::who, OwnProcess::othersCount});
    HoldersSeen seen{{}, found.hidden > 0};
    for (ProcHolder& holder : found.holders)
        seen.processes.push_back(std::move(holder.process));
    return seen;
}

} // namespace varnel::platform
