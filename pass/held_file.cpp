#include "pass/held_file.hpp"

#include "platform/console.hpp"
#include "platform/holders.hpp"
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
    const std::string name(probedPath);
    if (trimWanted(definition, mode)) {
        const platform::TrimOutcome trim
            = platform::trimHeldFile(probedPath, definition.sizeLimit, definition.trimKeep);
        if (trim.kind == platform::TrimOutcome::Kind::trimmed)
            return {true, trim.sizeBefore};
        // A file never measured (missing, a directory) has nothing to say.
        if (trim.kind == platform::TrimOutcome::Kind::refused && trim.sizeBefore > definition.sizeLimit)
            platform::printErrorLine("Varnel: " + name + " is not trimmed: " + trim.reason);
    }
    if (holding == Holding::held)
        platform::printErrorLine("Varnel: " + name + " is held open by " + platform::describeHolders(probedPath));
    else if (holding == Holding::unknown)
        platform::printErrorLine(
            "Varnel: " + name + " is left alone: " + platform::errorText(platform::holdersUnknown));
    return {};
}

} // namespace varnel::pass
