/*
 * Only swaps backslashes for slashes; dot parts, doubled slashes and links stay.
 */
#include "platform/path.hpp"

#include <algorithm>

namespace varnel::platform {

std::string hostPath(std::string_view name)
{
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace varnel::platform
