#include "platform/trim.hpp"

#include "platform/dynamic_library.hpp"
#include "platform/holders.hpp"
#include "platform/win32/restart_manager.hpp"

#include <optional>
#include <string>
#include <vector>

namespace varnel::platform {

namespace {

// The calls of rstrtmgr.dll, loaded only here, so that a scheduled run
// that meets no held file never maps the library; nullopt where it does not
// answer.
std::optional<std::vector<ProcessSeen>> restartManagerHolders(std::string_view name)
{
    const auto library = DynamicLibrary::load("rstrtmgr.dll");
    if (!library)
        return std::nullopt;
    RestartManagerCalls calls;
    calls.startSession = reinterpret_cast<decltype(calls.startSession)>((*library)->symbol("RmStartSession"));
    calls.registerResources
        = reinterpret_cast<decltype(calls.registerResources)>((*library)->symbol("RmRegisterResources"));
    calls.getList = reinterpret_cast<decltype(calls.getList)>((*library)->symbol("RmGetList"));
    calls.endSession = reinterpret_cast<decltype(calls.endSession)>((*library)->symbol("RmEndSession"));
    return listFileUsers(calls, name);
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
