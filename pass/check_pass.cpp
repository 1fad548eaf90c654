#include "pass/check_pass.hpp"

#include "pass/calendar.hpp"
#include "pass/held_file.hpp"
#include "pass/status_letter.hpp"
#include "platform/console.hpp"
#include "platform/error_text.hpp"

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

// A name that leads through someone else's link is neither opened for
// writing, set aside, trimmed nor deleted; the scheduled run's mail says
// which link stood in the way.
void sayUntrustedLink(std::string_view path)
{
    const std::string link = platform::describeUntrustedLink(path);
    platform::printErrorLine("Varnel: " + std::string(path) + " is not followed: "
        + (link.empty() ? std::string("its way leads through a symbolic link of another user") : link)
        + ", which belongs neither to " + std::string(platform::trustedLinkOwner()) + " nor to this user");
}

} // namespace

// Built in one string with room for the whole line: no text of its own for
// each number.
std::string reportLine(int n, const settings::FileDefinition& definition)
{
    const std::string_view name = definition.name.trimmed();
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
    Probe probe = probeSize(definition, nameUsable);
    const bool opened = probe.file.has_value();
    const bool deleted = deleteIfOversized(definition, probe, mode);
    const UnopenedFileOutcome unopened = nameUsable && !opened
        ? settleUnopenedFile(definition, m_values.probedPath.trimmed(), mode, probe.holding)
        : UnopenedFileOutcome{};
    if (unopened.trimmed)
        definition.currentSize = unopened.sizeBefore;
    definition.statusLetter = statusLetter({opened, probe.size, definition.sizeLimit, deleted, unopened.trimmed});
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
    m_values.probedPath.store(m_pathLookup.probedPath(definition.name.trimmed()));
}

// A file that an earlier run set aside for deletion and did not delete (it
// was killed in between) is put back under its name when the name is free,
// and then measured as usual; when a newer file has taken the name it is
// deleted. Either way the scheduled run's mail says so, as it does for
// anything else found under that name, which is left alone.
void CheckPass::settleLeftover(DeleteMode mode)
{
    const auto action = mode == DeleteMode::deleteOversized ? platform::LeftoverAction::putBackOrDelete
                                                            : platform::LeftoverAction::putBackOnly;
    const std::string_view path = m_values.probedPath.trimmed();
    for (const platform::SetAsideLeftover& leftover : platform::settleSetAsideLeftovers(path, action)) {
        const std::string size = std::to_string(leftover.size);
        switch (leftover.outcome) {
        case platform::SetAsideLeftover::Outcome::putBack:
            platform::printErrorLine("Varnel: put " + leftover.leftoverName + " (" + size + " bytes) back as "
                + std::string(path) + ": an earlier run ended before deleting it");
            break;
        case platform::SetAsideLeftover::Outcome::deleted:
            platform::printErrorLine("Varnel: deleted " + leftover.leftoverName + " (" + size
                + " bytes), left by an earlier run that ended before deleting it; a newer " + std::string(path)
                + " has taken its name");
            break;
        case platform::SetAsideLeftover::Outcome::leftAlone:
            platform::printErrorLine("Varnel: left " + leftover.leftoverName + " alone: it is " + leftover.reason
                + ", not a file that Varnel set aside");
            break;
        case platform::SetAsideLeftover::Outcome::none:
            break;
        }
    }
}

// Measures the file, kept open (and, where the system can, unopened by
// anybody else) until the delete rule is done with it.
CheckPass::Probe CheckPass::probeSize(settings::FileDefinition& definition, bool nameUsable)
{
    Probe probe;
    if (nameUsable) {
        auto file = platform::File::openToMeasure(m_values.probedPath.trimmed());
        if (file) {
            probe.size = file->size();
            probe.file = std::move(*file);
        } else {
            // Doubt counts as held: a holder that cannot be seen may be one.
            if (file.error().isHeldByOtherProcess())
                probe.holding = Holding::held;
            else if (file.error().kind == platform::SystemError::Kind::holdersUnknown)
                probe.holding = Holding::unknown;
            if (file.error().kind == platform::SystemError::Kind::untrustedLink)
                sayUntrustedLink(m_values.probedPath.trimmed());
        }
    }
    definition.currentSize = probe.size;
    return probe;
}

// Deletes a file over its limit unless this is a test run; the file is
// closed either way. "D" and the count follow only a deletion that really
// happened.
bool CheckPass::deleteIfOversized(const settings::FileDefinition& definition, Probe& probe, DeleteMode mode)
{
    std::optional<platform::File> file = std::exchange(probe.file, std::nullopt);
    if (!file || probe.size <= definition.sizeLimit || mode != DeleteMode::deleteOversized)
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
    m_settings.writeBackConfiguredName(n, dated ? definition.baseName.trimmed() : definition.name.trimmed());
}

} // namespace varnel::pass
