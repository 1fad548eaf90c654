/*
 * Finds the processes that use one file by running a Restart Manager session through the function
 * pointers it is given. The path is widened from the ANSI code page on the way in, and application
 * names are narrowed to it on the way out. Failing to start, register or list gives nullopt, while
 * an empty vector means that the list was read and held nobody.
 */
#include "platform/win32/restart_manager.hpp"

#include <string>

namespace varnel::platform {

namespace {

std::wstring wideName(std::string_view name)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
    return wide;
}

std::string narrowName(const WCHAR* wide)
{
    // A length of -1 makes the count include the terminating null, so 1 is an empty name and 0 a
    // failure. "app.exe" counts 8, and the resize below cuts it to 7.
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return "";
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}

} // namespace

std::optional<std::vector<ProcessSeen>> listFileUsers(const RestartManagerCalls& calls, std::string_view name)
{
    if (!calls.startSession || !calls.registerResources || !calls.getList || !calls.endSession)
        return std::nullopt;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (calls.startSession(&session, 0, key) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring wide = wideName(name);
    LPCWSTR files[] = {wide.c_str()};
    std::optional<std::vector<ProcessSeen>> seen;
    std::vector<RM_PROCESS_INFO> processes(8);
    if (calls.registerResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            UINT needed = 0;
            UINT count = static_cast<UINT>(processes.size());
            DWORD reasons = 0;
            const DWORD result = calls.getList(session, &needed, &count, processes.data(), &reasons);
            if (result == ERROR_MORE_DATA) {
                // Four spare entries allow for processes that join before the next call: 12 needed
                // gives room for 16.
                processes.resize(needed + 4);
                continue;
            }
            if (result == ERROR_SUCCESS) {
                seen.emplace();
                for (UINT i = 0; i < count && i < processes.size(); ++i)
                    seen->push_back({processes[i].Process.dwProcessId, narrowName(processes[i].strAppName)});
            }
            break;
        }
    }
    // A started session is ended here whether or not registering or listing worked.
    calls.endSession(session);
    return seen;
}

} // namespace varnel::platform
