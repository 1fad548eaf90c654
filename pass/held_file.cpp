#include "pass/held_file.hpp"

#include "platform/console.hpp"
#include "platform/holders.hpp"
#include "platform/shown_path.hpp"
#include "platform/trim.hpp"
#include "settings/values.hpp"

#include <string>

namespace varnel::pass {

bool trimWanted(const settings::FileDefinition& definition, DeleteMode mode)
{
    return mode == DeleteMode::deleteOversized && !settings::isDatedStyle(definition.style) && definition.trimKeep > 0
        && definition.trimKeep < definition.sizeLimit;
}

UnopenedFileOutcome settleUnopenedFile(
    const settings::FileDefinition& definition, std::string_view probedPath, DeleteMode mode, Holding holding)
{
    // Named as the system sees it, whatever the settings' form.
    const std::string name = platform::shownPath(probedPath);
    UnopenedFileOutcome outcome;
    if (trimWanted(definition, mode)) {
        const platform::TrimOutcome trim
            = platform::trimHeldFile(probedPath, definition.sizeLimit, definition.trimKeep);
        if (trim.kind == platform::TrimOutcome::Kind::trimmed)
            return {true, trim.sizeBefore, trim.sizeAfter};
        if (trim.kind == platform::TrimOutcome::Kind::withinLimit)
            return {false, 0, 0, true, false};
        // A file never measured (missing, a directory) has nothing to say.
        if (trim.kind == platform::TrimOutcome::Kind::refused && trim.sizeBefore > definition.sizeLimit) {
            platform::printErrorLine("Varnel: " + name + " is not trimmed: " + trim.reason);
            outcome.explained = true;
        }
    }
    if (holding == Holding::held) {
        platform::printErrorLine("Varnel: " + name + " is held open by " + platform::describeHolders(probedPath));
        outcome.explained = true;
    } else if (holding == Holding::unknown) {
        platform::printErrorLine(
            "Varnel: " + name + " is left alone: " + platform::errorText(platform::holdersUnknown));
        outcome.explained = true;
    }
    return outcome;
}

} // namespace varnel::pass
