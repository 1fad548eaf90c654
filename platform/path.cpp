/*
 * Cuts a path just after its last separator: "logs/a.log" gives "logs/" and "a.log" with '/' among
 * the separators.
 */
#include "platform/path.hpp"

namespace varnel::platform {

PathParts splitPath(const std::string& path, std::string_view separators)
{
    const std::size_t separator = path.find_last_of(separators);
    if (separator == std::string::npos)
        return {"", path};
    return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

} // namespace varnel::platform
