#pragma once

namespace varnel::platform {

// What a line on standard error tells, so that where the lines go to a log
// (the systemd journal, the Windows event log) each carries its weight.
enum class LineKind {
    refusal, // the number in use was refused: the run did nothing
    settingsUnreadable, // the settings could not be read
    noRunLog, // this start's block did not reach the run log
    notHandled, // a definition (or something else) needs a person's look
    information, // said for the record: a leftover put back, a deletion not in the run log
    stopped, // an unexpected error ended the run
};

// How heavy a kind is, in the terms both logs use.
enum class LineLevel { error, warning, information };

struct LineKindEntry {
    LineKind kind;
    LineLevel level;
    int journalPriority; // sd-daemon's prefix: <3> error, <4> warning, <6> information
    unsigned eventIdentifier; // the Windows event ID, listed in readme.txt
};

// One row per kind, the one place its weight is stated.
inline constexpr LineKindEntry lineKinds[] = {
    {LineKind::refusal, LineLevel::error, 3, 1},
    {LineKind::settingsUnreadable, LineLevel::error, 3, 2},
    {LineKind::noRunLog, LineLevel::error, 3, 3},
    {LineKind::notHandled, LineLevel::warning, 4, 4},
    {LineKind::information, LineLevel::information, 6, 5},
    {LineKind::stopped, LineLevel::error, 3, 6},
};

[[nodiscard]] constexpr const LineKindEntry& entryOf(LineKind kind)
{
    for (const LineKindEntry& entry : lineKinds)
        if (entry.kind == kind)
            return entry;
    return lineKinds[3];
}

} // namespace varnel::platform
