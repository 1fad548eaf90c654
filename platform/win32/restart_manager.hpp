#pragma once

#include "platform/holders.hpp"

#include <optional>
#include <string_view>
#include <vector>
#include <windows.h>

#include <restartmanager.h> // after windows.h, whose types it uses

namespace varnel::platform {

// The Restart Manager's calls, found in rstrtmgr.dll at run time (or given
// by a test).
struct RestartManagerCalls {
    DWORD(WINAPI* startSession)(DWORD*, DWORD, WCHAR*) = nullptr;
    DWORD(WINAPI* registerResources)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*) = nullptr;
    DWORD(WINAPI* getList)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, LPDWORD) = nullptr;
    DWORD(WINAPI* endSession)(DWORD) = nullptr;
};

// The processes that the Restart Manager lists as using the file at `name`;
// nullopt where it does not answer. The list may grow between two calls; it
// is asked again, a few times, with room for what it said it needs.
[[nodiscard]] std::optional<std::vector<ProcessSeen>> listFileUsers(
    const RestartManagerCalls& calls, std::string_view name);

} // namespace varnel::platform
