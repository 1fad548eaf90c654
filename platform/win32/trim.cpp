#include "platform/trim.hpp"

#include "platform/dynamic_library.hpp"
#include "platform/holders.hpp"

#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include <restartmanager.h> // after windows.h, whose types it uses

namespace varnel::platform {

namespace {

using StartSession = DWORD(WINAPI*)(DWORD*, DWORD, WCHAR*);
using RegisterResources = DWORD(WINAPI*)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
using GetList = DWORD(WINAPI*)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, LPDWORD);
using EndSession = DWORD(WINAPI*)(DWORD);

std::wstring wideName(std::string_view name)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
    return wide;
}

std::string narrowName(const WCHAR* wide)
{
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return "";
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}

// The processes the Restart Manager lists as using the file; nullopt where
// it does not answer. Loaded only here, so a scheduled run that meets no
// held file never maps the library.
std::optional<std::vector<ProcessSeen>> restartManagerHolders(std::string_view name)
{
    const auto library = DynamicLibrary::load("rstrtmgr.dll");
    if (!library)
        return std::nullopt;
    const auto start = reinterpret_cast<StartSession>((*library)->symbol("RmStartSession"));
    const auto add = reinterpret_cast<RegisterResources>((*library)->symbol("RmRegisterResources"));
    const auto list = reinterpret_cast<GetList>((*library)->symbol("RmGetList"));
    const auto end = reinterpret_cast<EndSession>((*library)->symbol("RmEndSession"));
    if (!start || !add || !list || !end)
        return std::nullopt;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (start(&session, 0, key) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring wide = wideName(name);
    LPCWSTR files[] = {wide.c_str()};
    std::optional<std::vector<ProcessSeen>> seen;
    std::vector<RM_PROCESS_INFO> processes(8);
    UINT needed = 0;
    DWORD reasons = 0;
    if (add(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            UINT count = static_cast<UINT>(processes.size());
            const DWORD result = list(session, &needed, &count, processes.data(), &reasons);
            if (result == ERROR_MORE_DATA) {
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
    end(session);
    return seen;
}

} // namespace

TrimOutcome trimHeldFile(std::string_view name, std::int64_t sizeLimit, std::int64_t)
{
    TrimOutcome outcome;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(std::string(name).c_str(), GetFileExInfoStandard, &data)) {
        outcome.reason = "its size cannot be read";
        return outcome;
    }
    outcome.sizeBefore
        = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    if (outcome.sizeBefore <= sizeLimit) {
        outcome.kind = TrimOutcome::Kind::withinLimit;
        return outcome;
    }
    // NTFS has no call that removes a file's first blocks in place.
    outcome.reason = "Windows cannot remove the first blocks of a file in place";
    return outcome;
}

std::string describeHolders(std::string_view name)
{
    return holderWords(restartManagerHolders(name).value_or(std::vector<ProcessSeen>{}));
}

} // namespace varnel::platform
