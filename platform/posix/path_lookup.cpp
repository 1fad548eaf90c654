#include "platform/path_lookup.hpp"

#include "platform/path.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnel::platform {

namespace {

// Copies `text` with its NUL when it fits, as the Windows lookups do.
std::int32_t copyResult(std::string_view text, char* out, std::int32_t bufferLength)
{
    const auto length = static_cast<std::int32_t>(text.size());
    if (length >= bufferLength)
        return length + 1;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return length;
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

std::int32_t PathLookup::shortPathName(const char* longPath, char* shortPath, std::int32_t bufferLength) const
{
    struct stat status { };
    if (*longPath == '\0' || stat(hostPath(longPath).c_str(), &status) != 0)
        return 0;
    return copyResult(longPath, shortPath, bufferLength);
}

std::int32_t PathLookup::fullPathName(const char* fileName, std::int32_t bufferLength, char* fullPath) const
{
    if (*fileName == '\0')
        return 0;
    const std::string path = hostPath(fileName);
    const std::string absolute = path.front() == '/' ? path : m_currentDirectory + '/' + path;
    return copyResult(lexicallyNormal(absolute), fullPath, bufferLength);
}

} // namespace varnel::platform
