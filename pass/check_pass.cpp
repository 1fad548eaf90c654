#include "pass/check_pass.hpp"

#include "pass/calendar.hpp"
#include "pass/held_file.hpp"
#include "pass/status_letter.hpp"
#include "platform/console.hpp"
#include "platform/holders.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

namespace varnel::pass {

namespace {

CalendarDate today(const platform::Clock& clock)
{
    const platform::LocalDateTime now = clock.now();
    return {now.year, now.month, now.day};
}

void appendNumber(std::string& text, std::int64_t value)
{
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

} // namespace

// Built in one string with room for the whole line: no text of its own for
// each number.
std::string reportLine(int n, const settings::FileDefinition& definition)
{
    const std::string_view name = definition.name.unpadded();
    std::string line;
    line.reserve(64 + name.size());
    line += definition.statusLetter;
    line += " - File #";
    appendNumber(line, n);
    line += ": ";
    line += name;
    line += " (";
    appendNumber(line, definition.currentSize);
    line += '/';
    appendNumber(line, definition.sizeLimit);
    line += " bytes)";
    return line;
}

CheckPass::CheckPass(
    settings::ProgramValues& values, settings::Settings& settings, RunLog& runLog, const platform::Clock& clock)
    : m_values(values), m_settings(settings), m_runLog(runLog), m_clock(clock)
{
}

void CheckPass::run(DeleteMode mode)
{
    const int bound = settings::passBound(m_values.numberInUse);
    // However many held files the pass meets, the processes are walked once.
    const platform::HolderLookRun oneLook;
    for (int n = 1; n <= bound; ++n)
        visit(n, mode);
}

void CheckPass::visit(int n, DeleteMode mode)
{
    settings::FileDefinition& definition = m_values.definition(n);
    const bool nameUsable = storeProbedName(definition);
    clearDatedSizeLimit(definition);
    if (nameUsable) {
        storeProbedPath(definition);
        settleLeftover(mode);
    }
    reportRefusedKeep(n, definition);
    Probe probe = probeSize(definition, nameUsable);
    const bool opened = probe.file.has_value();
    const bool trimmedOpened = trimIfOversized(definition, probe, mode);
    const bool deleted = deleteIfOversized(definition, probe, mode);
    const UnopenedFileOutcome unopened = nameUsable && !opened
        ? settleUnopenedFile(
            definition, m_values.probedPath.unpadded(), mode, probe.held ? Holding::held : Holding::notHeld)
        : UnopenedFileOutcome{};
    if (unopened.trimmed)
        definition.currentSize = unopened.sizeBefore;
    definition.statusLetter
        = statusLetter({opened, probe.size, definition.sizeLimit, deleted, unopened.trimmed || trimmedOpened});
    m_runLog.appendLine(reportLine(n, definition));
    m_values.probedPath.store("");
    writeBack(n, definition);
}

// The name to probe: for a dated style the configured name with the date
// of its day and ".log". False when the name is not the whole name: a
// configured name cut on reading, or a dated name longer than its field,
// names some other file.
bool CheckPass::storeProbedName(settings::FileDefinition& definition)
{
    if (!settings::isDatedStyle(definition.style))
        return !definition.nameWasCut;
    definition.baseName.store(definition.name.unpadded());
    const CalendarDate day = daysBefore(today(m_clock), static_cast<int>(definition.style));
    const std::string dated = std::string(definition.name.unpadded()) + eightDigitDate(day) + ".log";
    definition.name.store(dated);
    return !definition.nameWasCut && dated.size() <= settings::NameText::width;
}

// A dated file is deleted whenever it is not empty: its size limit is 0.
void CheckPass::clearDatedSizeLimit(settings::FileDefinition& definition)
{
    if (settings::isDatedStyle(definition.style))
        definition.sizeLimit = 0;
}

// The name under which the file is opened and deleted.
void CheckPass::storeProbedPath(settings::FileDefinition& definition)
{
    m_values.probedPath.store(m_pathLookup.probedPath(definition.name.unpadded()));
}

// A file that an earlier run set aside for deletion and did not delete (it
// was killed in between) is put back under its name when the name is free,
// and then measured as usual; when a newer file has taken the name it is
// deleted. Either way the scheduled run's mail says so.
void CheckPass::settleLeftover(DeleteMode mode)
{
    const auto action = mode == DeleteMode::deleteOversized ? platform::LeftoverAction::putBackOrDelete
                                                            : platform::LeftoverAction::putBackOnly;
    const std::string_view path = m_values.probedPath.unpadded();
    const platform::SetAsideLeftover leftover = platform::settleSetAsideLeftover(path, action);
    if (leftover.outcome == platform::SetAsideLeftover::Outcome::none)
        return;
    const std::string size = std::to_string(leftover.size);
    if (leftover.outcome == platform::SetAsideLeftover::Outcome::putBack)
        platform::printErrorLine("Varnel: put " + leftover.leftoverName + " (" + size + " bytes) back as "
            + std::string(path) + ": an earlier run ended before deleting it");
    else if (leftover.outcome == platform::SetAsideLeftover::Outcome::deleted)
        platform::printErrorLine("Varnel: deleted " + leftover.leftoverName + " (" + size
            + " bytes), left by an earlier run that ended before deleting it; a newer " + std::string(path)
            + " has taken its name");
}

// Measures the file, kept open (and, where the system can, unopened by
// anybody else) until the delete rule is done with it.
CheckPass::Probe CheckPass::probeSize(settings::FileDefinition& definition, bool nameUsable)
{
    Probe probe;
    if (nameUsable) {
        auto file = platform::File::openToMeasure(m_values.probedPath.unpadded());
        if (file) {
            probe.size = file->size();
            probe.file = std::move(*file);
        } else {
            // Doubt counts as held: a holder that cannot be seen is one.
            probe.held = file.error().isHeldByOtherProcess()
                || file.error().kind == platform::SystemError::Kind::holdersUnknown;
        }
    }
    definition.currentSize = probe.size;
    return probe;
}

// A file over its limit whose definition asks to keep its newest lines is
// trimmed instead of deleted, also when nobody holds it: a writer that opens
// it for each line holds it only while it writes. Gives whether it was;
// the file is closed either way. The size shown is the one the trim
// measured, which another run's trim may have made smaller meanwhile.
bool CheckPass::trimIfOversized(settings::FileDefinition& definition, Probe& probe, DeleteMode mode)
{
    // Freed in place, a log keeps its length: the trim measures the space
    // it takes on disk, which is what counts then.
    const bool inPlace = trimWay(definition) == platform::TrimWay::freeInPlace;
    if (!probe.file || (probe.size <= definition.sizeLimit && !inPlace) || !trimWanted(definition, mode))
        return false;
    const platform::TrimOutcome trim = trimOpenedFile(
        definition, m_values.probedPath.unpadded(), std::move(*std::exchange(probe.file, std::nullopt)));
    if (trim.kind != platform::TrimOutcome::Kind::refused) {
        probe.size = trim.sizeBefore;
        definition.currentSize = trim.sizeBefore;
    }
    return trim.kind == platform::TrimOutcome::Kind::trimmed;
}

// Deletes a file over its limit unless this is a test run; the file is
// closed either way. "D" and the count follow only a deletion that really
// happened. A file whose size to keep is unknown is left whole.
bool CheckPass::deleteIfOversized(const settings::FileDefinition& definition, Probe& probe, DeleteMode mode)
{
    std::optional<platform::File> file = std::exchange(probe.file, std::nullopt);
    if (!file || probe.size <= definition.sizeLimit || mode != DeleteMode::deleteOversized || keepUnknown(definition))
        return false;
    if (!file->deleteMeasured())
        return false;
    ++m_values.deletedCount;
    return true;
}

// Writes the configured name back (for a dated style its base name, never the
// dated one). A name cut on reading is left in the file as it stood: writing
// the cut form back would lose the rest of it.
void CheckPass::writeBack(int n, const settings::FileDefinition& definition)
{
    if (definition.nameWasCut)
        return;
    const bool dated = settings::isDatedStyle(definition.style);
    m_settings.writeBackConfiguredName(n, dated ? definition.baseName.unpadded() : definition.name.unpadded());
}

} // namespace varnel::pass
