#pragma once

#include "pass/run_log.hpp"
#include "platform/clock.hpp"
#include "platform/file.hpp"
#include "platform/path_lookup.hpp"
#include "settings/settings.hpp"
#include "settings/values.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::pass {

// Whether files over their size limit are deleted (the test switch is off)
// or only measured and reported.
enum class DeleteMode { deleteOversized, measureOnly };

// The report line of definition `n` (before the run log cuts it to 80).
[[nodiscard]] std::string reportLine(int n, const settings::FileDefinition& definition);

// The program's main work: visits definitions 1 to the pass bound, measures
// each file, deletes those over their limit, records status letters, sizes
// and the deleted count, reports each in the run log and writes each
// configured name back.
class CheckPass {
public:
    CheckPass(
        settings::ProgramValues& values, settings::Settings& settings, RunLog& runLog, const platform::Clock& clock);

    void run(DeleteMode mode);

private:
    // What the size probe found; the file stays open for the delete rule,
    // so it is deleted as it was measured.
    struct Probe {
        std::optional<platform::File> file;
        bool held = false; // another process has it open
        std::int64_t size = 0;
    };

    void visit(int n, DeleteMode mode);
    [[nodiscard]] bool storeProbedName(settings::FileDefinition& definition);
    static void clearDatedSizeLimit(settings::FileDefinition& definition);
    void storeProbedPath(settings::FileDefinition& definition);
    void settleLeftover(DeleteMode mode);
    [[nodiscard]] Probe probeSize(settings::FileDefinition& definition, bool nameUsable);
    [[nodiscard]] bool trimIfOversized(settings::FileDefinition& definition, Probe& probe, DeleteMode mode);
    [[nodiscard]] bool deleteIfOversized(const settings::FileDefinition& definition, Probe& probe, DeleteMode mode);
    void writeBack(int n, const settings::FileDefinition& definition);

    settings::ProgramValues& m_values;
    settings::Settings& m_settings;
    RunLog& m_runLog;
    const platform::Clock& m_clock;
    platform::PathLookup m_pathLookup;
};

} // namespace varnel::pass
