#include "platform/shown_path.hpp"

#include "platform/path.hpp"

#include <climits>
#include <unistd.h>

namespace varnel::platform {

std::string absolutePath(std::string_view name)
{
    std::string path = hostPath(name);
    if (!path.empty() && path.front() == '/')
        return path;
    char directory[PATH_MAX];
    if (::getcwd(directory, sizeof directory) == nullptr)
        return path;
    while (path.starts_with("./"))
        path.erase(0, 2);
    std::string absolute(directory);
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + path;
}

} // namespace varnel::platform
