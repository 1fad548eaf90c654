#include "platform/holders.hpp"

#include "platform/path.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/proc_holders.hpp"

#include <sys/stat.h>

namespace varnel::platform {

std::vector<ProcessSeen> processesHolding(std::string_view name)
{
    struct stat file { };
    if (stat(hostPath(name).c_str(), &file) != 0)
        return {};
    std::vector<ProcessSeen> seen;
    for (ProcHolder& holder : findProcHolders(HolderQuestion{identityOf(file), HolderLook::who}).holders)
        seen.push_back(std::move(holder.process));
    return seen;
}

} // namespace varnel::platform
