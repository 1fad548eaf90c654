#pragma once

#include "pass/dated_family.hpp"
#include "pass/run_log.hpp"
#include "pass/run_outcome.hpp"
#include "platform/clock.hpp"
#include "platform/file.hpp"
#include "platform/path_lookup.hpp"
#include "settings/settings.hpp"
#include "settings/values.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::pass {

// Whether files over their size limit are deleted (the test switch is off)
// or only measured and reported.
enum class DeleteMode { deleteOversized, measureOnly };

// Whether the probe found the file held by another process, or could not
// tell (then it counts as held, but is not said to be).
enum class Holding { held, unknown, notHeld };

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

    // What the pass did and what it could not do, so far.
    [[nodiscard]] const RunOutcome& outcome() const { return m_outcome; }

private:
    // What the size probe found; the file stays open for the delete rule,
    // so it is deleted as it was measured.
    struct Probe {
        std::optional<platform::File> file;
        Holding holding = Holding::notHeld; // whether another process has it open
        std::optional<platform::SystemError> failure; // why the open failed, when it did
        std::int64_t size = 0;
    };

    void visit(int n, DeleteMode mode);
    void handleFile(int n, settings::FileDefinition& definition, bool nameUsable, DeleteMode mode);
    void refuse(int n, settings::FileDefinition& definition);
    [[nodiscard]] std::optional<std::vector<std::string>> listFamilyFolder(
        int n, const settings::FileDefinition& definition);
    void handleOlderFiles(int n, const settings::FileDefinition& definition, const DatedFamilyPlan& plan,
        const std::vector<std::string>& listing, DeleteMode mode);
    [[nodiscard]] static bool storeDatedName(settings::FileDefinition& definition, std::string_view tail);
    static void clearDatedSizeLimit(settings::FileDefinition& definition);
    void storeProbedPath(settings::FileDefinition& definition);
    void settleLeftover(DeleteMode mode);
    [[nodiscard]] Probe probeSize(settings::FileDefinition& definition, bool nameUsable);
    [[nodiscard]] bool trimIfOversized(
        settings::FileDefinition& definition, Probe& probe, DeleteMode mode, std::int64_t& freed);
    [[nodiscard]] bool deleteIfOversized(const settings::FileDefinition& definition, Probe& probe, DeleteMode mode);
    void writeBack(int n, const settings::FileDefinition& definition);
    void sayWhyNotOpened(int n, const settings::FileDefinition& definition, bool nameUsable, const Probe& probe);
    void reportInRunLog(int n, const settings::FileDefinition& definition, bool fileChanged);
    void recordOutcome(const settings::FileDefinition& definition, bool nameUsable, const Probe& probe, bool deleted,
        bool settledByTrim, DeleteMode mode);

    settings::ProgramValues& m_values;
    settings::Settings& m_settings;
    RunLog& m_runLog;
    const platform::Clock& m_clock;
    platform::PathLookup m_pathLookup;
    RunOutcome m_outcome;
    bool m_refusalSaid = false; // a refused definition's line is out already
};

} // namespace varnel::pass
