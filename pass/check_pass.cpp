#include "pass/check_pass.hpp"

#include "pass/calendar.hpp"
#include "pass/status_letter.hpp"

namespace varnel::pass {

namespace {

CalendarDate today(const platform::Clock& clock)
{
    const platform::LocalDateTime now = clock.now();
    return {now.year, now.month, now.day};
}

} // namespace

std::string reportLine(int n, const settings::FileDefinition& definition)
{
    std::string line(1, definition.statusLetter);
    line += " - File #";
    line += settings::decimalText(n);
    line += ": ";
    line += definition.name.trimmed();
    line += " (";
    line += settings::decimalText(definition.currentSize);
    line += '/';
    line += settings::decimalText(definition.sizeLimit);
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
    for (int n = 1; n <= bound; ++n)
        visit(n, mode);
}

void CheckPass::visit(int n, DeleteMode mode)
{
    settings::FileDefinition& definition = m_values.definition(n);
    const bool nameUsable = storeProbedName(definition);
    if (nameUsable)
        storeProbedPath(definition);
    const Probe probe = probeSize(definition, nameUsable);
    const bool deleted = deleteIfOversized(definition, probe, mode);
    definition.statusLetter = statusLetter({probe.opened, probe.size, definition.sizeLimit, deleted});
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
    definition.baseName.store(definition.name.trimmed());
    const CalendarDate day = daysBefore(today(m_clock), static_cast<int>(definition.style));
    const std::string dated = std::string(definition.name.trimmed()) + eightDigitDate(day) + ".log";
    definition.name.store(dated);
    definition.sizeLimit = 0;
    return !definition.nameWasCut && dated.size() <= settings::NameText::width;
}

// The name under which the file is opened and deleted.
void CheckPass::storeProbedPath(settings::FileDefinition& definition)
{
    const platform::ProbedPath probed = m_pathLookup.probedPath(definition.name.trimmed());
    definition.shortPathLength = probed.shortPathLength;
    definition.fullPathLength = probed.fullPathLength;
    m_values.probedPath.store(probed.path);
}

// Measures the file; it is closed again before any deletion.
CheckPass::Probe CheckPass::probeSize(settings::FileDefinition& definition, bool nameUsable)
{
    Probe probe;
    if (nameUsable) {
        const auto file = platform::File::openUnshared(m_values.probedPath.trimmed(), platform::Links::followAny);
        if (file) {
            probe = {true, file->size(), file->identity()};
        }
    }
    definition.currentSize = probe.size;
    return probe;
}

// Deletes a file over its limit unless this is a test run. "D" and the
// count follow only a deletion that really happened.
bool CheckPass::deleteIfOversized(const settings::FileDefinition& definition, const Probe& probe, DeleteMode mode)
{
    if (!probe.opened || probe.size <= definition.sizeLimit || mode != DeleteMode::deleteOversized)
        return false;
    if (!platform::deleteMeasuredFile(m_values.probedPath.trimmed(), probe.identity, probe.size))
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
    m_settings.writeBackConfiguredName(n, dated ? definition.baseName.trimmed() : definition.name.trimmed());
}

} // namespace varnel::pass
