#include "platform/win32/event_log.hpp"

#include <string>

namespace varnel::platform {

WORD eventTypeOf(LineLevel level)
{
    switch (level) {
    case LineLevel::error:
        return EVENTLOG_ERROR_TYPE;
    case LineLevel::warning:
        return EVENTLOG_WARNING_TYPE;
    case LineLevel::information:
        break;
    }
    return EVENTLOG_INFORMATION_TYPE;
}

void reportToEventLog(std::string_view text, LineKind kind)
{
    // Loaded only here: an ordinary run never needs the library.
    const HMODULE advapi = LoadLibraryA("advapi32.dll");
    if (advapi == nullptr)
        return;
    using Register = HANDLE(WINAPI*)(LPCSTR, LPCSTR);
    using Report = BOOL(WINAPI*)(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCSTR*, LPVOID);
    using Deregister = BOOL(WINAPI*)(HANDLE);
    const auto registerSource
        = reinterpret_cast<Register>(reinterpret_cast<void (*)()>(GetProcAddress(advapi, "RegisterEventSourceA")));
    const auto report = reinterpret_cast<Report>(reinterpret_cast<void (*)()>(GetProcAddress(advapi, "ReportEventA")));
    const auto deregister
        = reinterpret_cast<Deregister>(reinterpret_cast<void (*)()>(GetProcAddress(advapi, "DeregisterEventSource")));
    if (registerSource && report && deregister) {
        if (const HANDLE source = registerSource(nullptr, eventSourceName)) {
            const std::string line(text);
            LPCSTR strings[] = {line.c_str()};
            const LineKindEntry& entry = entryOf(kind);
            report(source, eventTypeOf(entry.level), 0, entry.eventIdentifier, nullptr, 1, 0, strings, nullptr);
            deregister(source);
        }
    }
    FreeLibrary(advapi);
}

} // namespace varnel::platform
