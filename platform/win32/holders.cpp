#include "platform/holders.hpp"

#include "platform/dynamic_library.hpp"
#include "platform/win32/restart_manager.hpp"

namespace varnel::platform {

// The calls of rstrtmgr.dll, loaded only here, so that a scheduled run that
// meets no held file never maps the library.
HoldersSeen processesHolding(std::string_view name)
{
    const auto library = DynamicLibrary::load("rstrtmgr.dll");
    if (!library)
        return {{}, true};
    RestartManagerCalls calls;
    calls.startSession = reinterpret_cast<decltype(calls.startSession)>((*library)->symbol("RmStartSession"));
    calls.registerResources
        = reinterpret_cast<decltype(calls.registerResources)>((*library)->symbol("RmRegisterResources"));
    calls.getList = reinterpret_cast<decltype(calls.getList)>((*library)->symbol("RmGetList"));
    calls.endSession = reinterpret_cast<decltype(calls.endSession)>((*library)->symbol("RmEndSession"));
    std::optional<std::vector<ProcessSeen>> users = listFileUsers(calls, name);
    if (!users)
        return {{}, true};
    return {std::move(*users), false};
}

// The Restart Manager is asked about each file by itself: there is no walk
// to keep.
struct HolderLookRun::Walk { };

HolderLookRun::HolderLookRun() = default;

HolderLookRun::~HolderLookRun() = default;

} // namespace varnel::platform
