/*
 * Turns a SystemError into words for the user. The kinds that carry their own meaning have a fixed
 * text here, while a plain system failure is worded by errorCodeText from its code, which the
 * other kinds leave unused.
 */
#include "platform/error_text.hpp"
#include "platform/console.hpp"

namespace varnel::platform {

std::string errorText(const SystemError& error)
{
    switch (error.kind) {
    case SystemError::Kind::heldByOtherProcess:
        return "held open by another program";
    case SystemError::Kind::holdersUnknown:
        return "whether another program holds it open cannot be told: it is not this user's own, and this user "
               "may not look at every other program's open files";
    case SystemError::Kind::swappedMeanwhile:
        return "replaced by another file meanwhile";
    case SystemError::Kind::namedThroughLink:
        return "a symbolic link";
    case SystemError::Kind::untrustedLink:
        return "a symbolic link that belongs neither to " + std::string(trustedLinkOwner()) + " nor to this user";
    // Leaves the switch for the return below, which also serves a value that matches no case.
    case SystemError::Kind::system:
        break;
    }
    return errorCodeText(error.code);
}

} // namespace varnel::platform
