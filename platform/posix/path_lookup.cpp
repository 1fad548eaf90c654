#include "platform/path_lookup.hpp"

#include "platform/path.hpp"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnel::platform {

namespace {

// The room the lookups have, NUL included.
constexpr std::size_t lookupRoom = 255;

// The length a lookup gives for a form of `length` bytes: its own, or the
// room it needs, NUL included, when it does not fit.
std::int32_t lookupLength(std::size_t length)
{
    return static_cast<std::int32_t>(length >= lookupRoom ? length + 1 : length);
}

std::string currentDirectory()
{
    std::string directory(4096, '\0');
    if (getcwd(directory.data(), directory.size()) == nullptr)
        return "/";
    directory.resize(std::strlen(directory.c_str()));
    return directory;
}

// Folds "." and ".." segments and doubled separators of an absolute path.
std::string lexicallyNormal(std::string_view path)
{
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        const std::size_t end = path.find('/');
        const std::string_view segment = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string normal;
    for (const std::string_view segment : segments) {
        normal += '/';
        normal += segment;
    }
    return normal.empty() ? "/" : normal;
}

} // namespace

PathLookup::PathLookup() : m_currentDirectory(currentDirectory()) { }

ProbedPath PathLookup::probedPath(std::string_view name) const
{
    ProbedPath probed{std::string(name), 0, 0};
    if (name.empty())
        return probed;
    const std::string path = hostPath(name);
    struct stat status { };
    if (stat(path.c_str(), &status) == 0)
        probed.shortPathLength = lookupLength(name.size());
    const std::string absolute = path.front() == '/' ? path : m_currentDirectory + '/' + path;
    probed.fullPathLength = lookupLength(lexicallyNormal(absolute).size());
    return probed;
}

} // namespace varnel::platform
