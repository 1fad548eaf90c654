#include "pass/check_pass.hpp"

#include "pass/calendar.hpp"
#include "pass/dated_family.hpp"
#include "pass/held_file.hpp"
#include "pass/status_letter.hpp"
#include "platform/console.hpp"
#include "platform/error_text.hpp"
#include "platform/folder_listing.hpp"
#include "platform/holders.hpp"
#include "platform/shown_path.hpp"
#include "platform/unopened_reason.hpp"

#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

namespace varnel::pass {

namespace {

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
    platform::printErrorLine("Varnel: " + platform::shownPath(path) + " is not followed: "
        + (link.empty() ? std::string("its way leads through a symbolic link of another user") : link)
        + ", which belongs neither to " + std::string(platform::trustedLinkOwner()) + " nor to this user");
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
    if (!settings::isDatedStyle(definition.style)) {
        handleFile(n, definition, !definition.nameWasCut, mode);
        writeBack(n, definition);
        return;
    }
    definition.baseName.store(definition.name.unpadded());
    clearDatedSizeLimit(definition);
    auto plan = planDatedFamily(n, definition.style, definition.dated, m_clock);
    if (!plan)
        platform::printErrorLine("Varnel: File #" + std::to_string(n) + " is not handled: " + plan.error().reason);
    // A cut name names some other family: its folder is not even listed.
    const bool listed = plan && plan->allOlder && !definition.nameWasCut;
    std::optional<std::vector<std::string>> listing;
    if (listed)
        listing = listFamilyFolder(n, definition);
    if (!plan || (listed && !listing)) {
        refuse(n, definition);
        return;
    }
    handleFile(n, definition, storeDatedName(definition, plan->pattern.nameTail(plan->day)), mode);
    if (listing)
        handleOlderFiles(n, definition, *plan, *listing, mode);
    writeBack(n, definition);
}

// Measures the file `definition` names, deletes it when the rules say so,
// settles its letter and reports it: every file a definition visits goes
// this one way. A name that is not usable is reported "N" unopened.
void CheckPass::handleFile(int n, settings::FileDefinition& definition, bool nameUsable, DeleteMode mode)
{
    if (nameUsable) {
        storeProbedPath(definition);
        settleLeftover(mode);
    }
    Probe probe = probeSize(definition, nameUsable);
    const bool opened = probe.file.has_value();
    const std::int64_t measured = probe.size;
    std::int64_t freedByTrim = 0;
    const bool trimmedOpened = trimIfOversized(definition, probe, mode, freedByTrim);
    const bool deleted = deleteIfOversized(definition, probe, mode);
    const UnopenedFileOutcome unopened = nameUsable && !opened
        ? settleUnopenedFile(definition, m_values.probedPath.unpadded(), mode, probe.holding)
        : UnopenedFileOutcome{};
    if (unopened.trimmed)
        definition.currentSize = unopened.sizeBefore;
    else if (!opened && !unopened.explained)
        sayWhyNotOpened(n, definition, nameUsable, probe);
    const bool trimmed = unopened.trimmed || trimmedOpened;
    definition.statusLetter = statusLetter({opened, probe.size, definition.sizeLimit, deleted, trimmed});
    recordOutcome(definition, nameUsable, probe, deleted, trimmed || unopened.withinLimit, mode);
    if (deleted)
        m_outcome.bytesFreed += measured;
    else if (unopened.trimmed)
        m_outcome.bytesFreed += unopened.sizeBefore - unopened.sizeAfter;
    else if (trimmedOpened)
        m_outcome.bytesFreed += freedByTrim;
    reportInRunLog(n, definition, deleted || trimmed);
    m_values.probedPath.store("");
}

// A dated definition whose keys cannot be followed touches nothing: it is
// reported "N" under its configured name, which is written back as it was.
void CheckPass::refuse(int n, settings::FileDefinition& definition)
{
    m_refusalSaid = true;
    handleFile(n, definition, false, DeleteMode::measureOnly);
    m_refusalSaid = false;
    writeBack(n, definition);
}

// The one listing of the family's folder; a folder that cannot be listed
// (missing, not a folder) says so and gives nothing.
std::optional<std::vector<std::string>> CheckPass::listFamilyFolder(int n, const settings::FileDefinition& definition)
{
    const FamilyFolder family = familyFolder(definition.baseName.unpadded());
    auto names = platform::listFolderNames(family.folder);
    if (names)
        return std::move(*names);
    const std::string folder = family.folder.empty() ? std::string(".") : family.folder;
    platform::printErrorLine("Varnel: File #" + std::to_string(n) + " is not handled: cannot list the folder " + folder
        + ": " + platform::errorText(names.error()));
    return std::nullopt;
}

// Every older file of the family goes as the dated file does, each with its
// own report line; the slot keeps the dated file's result for the window.
void CheckPass::handleOlderFiles(int n, const settings::FileDefinition& definition, const DatedFamilyPlan& plan,
    const std::vector<std::string>& listing, DeleteMode mode)
{
    const FamilyFolder family = familyFolder(definition.baseName.unpadded());
    for (const std::string& name : olderFamilyNames(listing, family.namePrefix, plan.pattern, plan.day)) {
        settings::FileDefinition older = definition;
        const std::string path = family.folderPrefix + name;
        older.name.store(path);
        handleFile(n, older, path.size() <= settings::NameText::width, mode);
    }
}

// The name to probe for a dated definition: the configured name with the
// name form of its day. False when the name is not the whole name: a
// configured name cut on reading, or a dated name longer than its field,
// names some other file.
bool CheckPass::storeDatedName(settings::FileDefinition& definition, std::string_view tail)
{
    const std::string dated = std::string(definition.baseName.unpadded()) + std::string(tail);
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
// deleted. Either way the scheduled run's mail says so, as it does for
// anything else found under that name, which is left alone.
void CheckPass::settleLeftover(DeleteMode mode)
{
    const auto action = mode == DeleteMode::deleteOversized ? platform::LeftoverAction::putBackOrDelete
                                                            : platform::LeftoverAction::putBackOnly;
    const std::string_view path = m_values.probedPath.unpadded();
    for (const platform::SetAsideLeftover& leftover : platform::settleSetAsideLeftovers(path, action)) {
        const std::string size = std::to_string(leftover.size);
        switch (leftover.outcome) {
        case platform::SetAsideLeftover::Outcome::putBack:
            platform::printErrorLine("Varnel: put " + platform::shownPath(leftover.leftoverName) + " (" + size
                    + " bytes) back as " + platform::shownPath(path) + ": an earlier run ended before deleting it",
                platform::LineKind::information);
            break;
        case platform::SetAsideLeftover::Outcome::deleted:
            platform::printErrorLine("Varnel: deleted " + platform::shownPath(leftover.leftoverName) + " (" + size
                    + " bytes), left by an earlier run that ended before deleting it; a newer "
                    + platform::shownPath(path) + " has taken its name",
                platform::LineKind::information);
            break;
        case platform::SetAsideLeftover::Outcome::leftAlone:
            // Planted or not, something there needs a person's look.
            platform::printErrorLine("Varnel: left " + platform::shownPath(leftover.leftoverName) + " alone: it is "
                + leftover.reason + ", not a file that Varnel set aside");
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
        auto file = platform::File::openToMeasure(m_values.probedPath.unpadded());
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
                sayUntrustedLink(m_values.probedPath.unpadded());
            probe.failure = file.error();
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
bool CheckPass::trimIfOversized(
    settings::FileDefinition& definition, Probe& probe, DeleteMode mode, std::int64_t& freed)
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
    if (trim.kind == platform::TrimOutcome::Kind::trimmed)
        freed = trim.sizeBefore - trim.sizeAfter;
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

// An "N" for a file that is there says why, in one line; a held file's
// holders are named where a trim was weighed. A missing file needs no word.
void CheckPass::sayWhyNotOpened(int n, const settings::FileDefinition& definition, bool nameUsable, const Probe& probe)
{
    const std::string number = std::to_string(n);
    if (m_refusalSaid)
        return;
    if (!nameUsable) {
        platform::printErrorLine("Varnel: definition " + number + " is reported N: its name"
            + (settings::isDatedStyle(definition.style) ? std::string(" with its date") : std::string())
            + " is longer than " + std::to_string(settings::NameText::width) + " characters (F" + number
            + " of [Files]), so it would name another file");
        return;
    }
    if (!probe.failure || probe.holding != Holding::notHeld || platform::isMissingFile(*probe.failure)
        || probe.failure->kind == platform::SystemError::Kind::untrustedLink)
        return;
    const std::string_view path = m_values.probedPath.unpadded();
    platform::printErrorLine(
        "Varnel: " + platform::shownPath(path) + " is reported N: " + platform::unopenedReason(path, *probe.failure));
}

// The report line goes to the run log; a deletion or trim that no run log
// records goes to standard error with it, so no file is gone without a trace.
void CheckPass::reportInRunLog(int n, const settings::FileDefinition& definition, bool fileChanged)
{
    const std::string line = reportLine(n, definition);
    if (!m_runLog.appendReportLine(line) && fileChanged)
        platform::printErrorLine(
            "Varnel: not in the run log: " + platform::escapedText(line), platform::LineKind::information);
}

// A definition is handled as configured when its file was measured and
// deleted, trimmed or kept as its limit says, or when there is no such file;
// anything else needs a person.
void CheckPass::recordOutcome(const settings::FileDefinition& definition, bool nameUsable, const Probe& probe,
    bool deleted, bool settledByTrim, DeleteMode mode)
{
    if (deleted)
        ++m_outcome.filesDeleted;
    if (settledByTrim && definition.statusLetter == 'T')
        ++m_outcome.filesTrimmed;
    bool handled = true;
    if (!nameUsable)
        handled = false; // a name that would name another file
    else if (probe.failure && !settledByTrim)
        handled = platform::isMissingFile(*probe.failure);
    else if (!probe.failure && !deleted && !settledByTrim && mode == DeleteMode::deleteOversized
        && definition.currentSize > definition.sizeLimit)
        handled = false; // over its limit, and the deletion failed
    if (!handled)
        m_outcome.definitionNotHandled = true;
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
