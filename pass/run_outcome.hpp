#pragma once

#include <cstdint>

namespace varnel::pass {

// How a run went, gathered while it runs: what kept it from its job (for
// the exit status a scheduler reads) and what it did (for the metrics).
struct RunOutcome {
    bool definitionNotHandled = false; // an existing file left as it was against its settings
    bool noRunLog = false; // this start's block did not reach the run log
    bool settingsUnreadable = false; // the settings file is missing or could not be read
    bool refused = false; // the number in use was above 15: no definition was visited
    int filesDeleted = 0;
    int filesTrimmed = 0;
    std::int64_t bytesFreed = 0;
};

// The exit status asked for with the second parameter. Where several things
// went wrong, the highest value stands: it is the one that kept more of the
// run from its job.
enum class ExitStatus : int {
    handled = 0, // every definition was handled as configured
    definitionNotHandled = 1, // a file held and not trimmed, refused, an existing file reported "N"
    noRunLog = 2, // no run log could be written
    settingsUnreadable = 3, // the settings could not be read
    stoppedByError = 4, // something unexpected ended the run
};

[[nodiscard]] inline ExitStatus exitStatusOf(const RunOutcome& outcome)
{
    if (outcome.settingsUnreadable)
        return ExitStatus::settingsUnreadable;
    if (outcome.noRunLog)
        return ExitStatus::noRunLog;
    if (outcome.definitionNotHandled || outcome.refused)
        return ExitStatus::definitionNotHandled;
    return ExitStatus::handled;
}

} // namespace varnel::pass
