#include "pass/held_file.hpp"

#include "platform/console.hpp"
#include "platform/holders.hpp"
#include "platform/shown_path.hpp"
#include "platform/trim.hpp"
#include "settings/values.hpp"

#include <string>
#include <vector>

namespace varnel::pass {

bool trimWanted(const settings::FileDefinition& definition, DeleteMode mode)
{
    return mode == DeleteMode::deleteOversized && !settings::isDatedStyle(definition.style) && !keepUnknown(definition)
        && definition.trimKeep > 0 && definition.trimKeep < definition.sizeLimit;
}

bool keepUnknown(const settings::FileDefinition& definition) { return !definition.trimKeepRefused.empty(); }

platform::TrimWay trimWay(const settings::FileDefinition& definition)
{
    return definition.trimInPlace ? platform::TrimWay::freeInPlace : platform::TrimWay::removeBlocks;
}

namespace {

// Whether a trim was ruled out for a file measured over its limit; a file
// never measured (missing, a directory) has nothing to say.
bool refusedOverLimit(const platform::TrimOutcome& trim, std::int64_t sizeLimit)
{
    return trim.kind == platform::TrimOutcome::Kind::refused && trim.sizeBefore > sizeLimit;
}

void reportRefusedTrim(const std::string& name, const platform::TrimOutcome& trim, std::int64_t sizeLimit)
{
    if (refusedOverLimit(trim, sizeLimit))
        platform::printErrorLine("Varnel: " + name + " is not trimmed: " + trim.reason);
}

void reportHolders(const std::string& name, const std::vector<platform::ProcessSeen>& seen)
{
    platform::printErrorLine("Varnel: " + name + " is held open by " + platform::holderWords(seen));
}

} // namespace

UnopenedFileOutcome settleUnopenedFile(
    const settings::FileDefinition& definition, std::string_view probedPath, DeleteMode mode, Holding holding)
{
    // Named as the system sees it, whatever the settings' form.
    const std::string name = platform::shownPath(probedPath);
    UnopenedFileOutcome outcome;
    bool refused = false;
    if (trimWanted(definition, mode)) {
        const platform::TrimOutcome trim
            = platform::trimHeldFile(probedPath, definition.sizeLimit, definition.trimKeep, trimWay(definition));
        if (trim.kind == platform::TrimOutcome::Kind::trimmed)
            return {true, trim.sizeBefore, trim.sizeAfter};
        if (trim.kind == platform::TrimOutcome::Kind::withinLimit)
            return {false, 0, 0, true, false};
        reportRefusedTrim(name, trim, definition.sizeLimit);
        refused = refusedOverLimit(trim, definition.sizeLimit);
        outcome.explained = refused;
    }
    // A file the probe could not open for another reason (read-only,
    // append-only) may still be held: a refused trim names its holders too.
    if (holding == Holding::held) {
        platform::printErrorLine("Varnel: " + name + " is held open by " + platform::describeHolders(probedPath));
        outcome.explained = true;
    } else if (holding == Holding::unknown) {
        platform::printErrorLine(
            "Varnel: " + name + " is left alone: " + platform::errorText(platform::holdersUnknown));
        outcome.explained = true;
    } else if (refused) {
        if (const platform::HoldersSeen seen = platform::processesHolding(probedPath); !seen.processes.empty())
            reportHolders(name, seen.processes);
    }
    return outcome;
}

platform::TrimOutcome trimOpenedFile(
    const settings::FileDefinition& definition, std::string_view probedPath, platform::File file)
{
    platform::TrimOutcome trim = file.trimMeasured(definition.sizeLimit, definition.trimKeep, trimWay(definition));
    const std::string name = platform::shownPath(probedPath);
    reportRefusedTrim(name, trim, definition.sizeLimit);
    // Someone may have opened it since the probe.
    if (refusedOverLimit(trim, definition.sizeLimit)) {
        if (const platform::HoldersSeen seen = platform::processesHolding(probedPath); !seen.processes.empty())
            reportHolders(name, seen.processes);
    }
    return trim;
}

} // namespace varnel::pass
