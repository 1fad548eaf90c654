#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// The folder that holds `path`, as a name to open: "." for a bare name, "/"
// for a name right under the root.
[[nodiscard]] inline std::string folderOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

} // namespace varnel::platform
