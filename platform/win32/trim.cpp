/*
 * Measures a file against its size limit and cuts nothing: the outcome is either within the limit
 * or carries the reason why not. One function measures by name; the other takes the size of an
 * open File and closes it whatever the result.
 */
#include "platform/trim.hpp"

#include "platform/file.hpp"

#include <cstdint>
#include <string>
#include <windows.h>

namespace varnel::platform {

TrimOutcome trimHeldFile(std::string_view name, std::int64_t sizeLimit, std::int64_t, TrimWay)
{
    TrimOutcome outcome;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(std::string(name).c_str(), GetFileExInfoStandard, &data)) {
        outcome.reason = "its size cannot be read";
        return outcome;
    }
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined; a high part of 1
    // and a low part of 0 give 4294967296.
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

TrimOutcome File::trimMeasured(std::int64_t sizeLimit, std::int64_t, TrimWay)
{
    TrimOutcome outcome;
    outcome.sizeBefore = size();
    (void)close(CloseMode::plain);
    if (outcome.sizeBefore <= sizeLimit) {
        outcome.kind = TrimOutcome::Kind::withinLimit;
        return outcome;
    }
    outcome.reason = "Windows cannot remove the first blocks of a file in place";
    return outcome;
}

} // namespace varnel::platform
